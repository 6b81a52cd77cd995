/*
 * Implements the shutdown steps of a socket and the send loops that respect them. BeginClose
 * raises closing and wakes whatever a worker may be blocked in, Join waits for both workers, and
 * the destructor then closes the descriptors; in that order no worker can touch a descriptor
 * number the system has since given to something else. ServeOnThisThread records the session per
 * thread, so closing code can tell a worker from an outside caller and avoid joining itself.
 */
#include "net/socket_session.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace net {

namespace {
thread_local const SocketSession* tl_session = nullptr;
}  // namespace

SocketSession::~SocketSession() {
    if (fd >= 0) ::close(fd);
    if (wakeFd >= 0) ::close(wakeFd);
}

const SocketSession* SocketSession::Current() { return tl_session; }

void SocketSession::ServeOnThisThread() const { tl_session = this; }

void SocketSession::BeginClose() {
    {
        // Set under the lock, so a worker between its test of closing and its wait cannot miss the
        // notify below.
        std::lock_guard l(lock);
        closing = true;
    }
    connected = false;
    // Ends a blocked recv or send while the descriptor number stays reserved.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (wakeFd >= 0) {
        // An eventfd takes 8-byte writes; a nonzero count makes it readable, which ends the poll.
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(wakeFd, &one, sizeof one);
    }
    cv.notify_all();
}

void SocketSession::Join() {
    if (io.joinable()) io.join();
    if (sender.joinable()) sender.join();
}

SocketError::SocketError(int e) : std::runtime_error(std::strerror(e)), code(e) {}

const char* SocketErrorName(int e) {
    // EWOULDBLOCK equals EAGAIN on Linux, so a case of its own would not compile.
    switch (e) {
        case ECONNREFUSED: return "ConnectionRefused";
        case ETIMEDOUT: return "TimedOut";
        case EHOSTUNREACH: return "HostUnreachable";
        case ENETUNREACH: return "NetworkUnreachable";
        case ENETDOWN: return "NetworkDown";
        case ENETRESET: return "NetworkReset";
        case EHOSTDOWN: return "HostDown";
        case ECONNRESET: return "ConnectionReset";
        case ECONNABORTED: return "ConnectionAborted";
        case EADDRNOTAVAIL: return "AddressNotAvailable";
        case EADDRINUSE: return "AddressAlreadyInUse";
        case EAFNOSUPPORT: return "AddressFamilyNotSupported";
        case EACCES: return "AccessDenied";
        case EPERM: return "AccessDenied";
        case EINVAL: return "InvalidArgument";
        case EISCONN: return "IsConnected";
        case ENOTCONN: return "NotConnected";
        case EINPROGRESS: return "InProgress";
        case EALREADY: return "AlreadyInProgress";
        case EAGAIN: return "WouldBlock";
        case EINTR: return "Interrupted";
        case EMFILE: return "TooManyOpenSockets";
        case ENFILE: return "TooManyOpenSockets";
        case ENOBUFS: return "NoBufferSpaceAvailable";
        case ENOMEM: return "NoBufferSpaceAvailable";
        case EPIPE: return "Shutdown";
        case ESHUTDOWN: return "Shutdown";
        case EOPNOTSUPP: return "OperationNotSupported";
        case EPROTONOSUPPORT: return "ProtocolNotSupported";
        default: return "SocketError";
    }
}

std::size_t UnsentBytes(int fd) {
    int unsent = 0;
    if (fd < 0 || ::ioctl(fd, SIOCOUTQ, &unsent) != 0 || unsent < 0) return 0;
    return static_cast<std::size_t>(unsent);
}

int WriteFrom(int fd, const char* data, std::size_t size, std::size_t& sent, const std::atomic<bool>& closing) {
    while (sent < size) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE, which
        // by default ends the process.
        ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            // With a send time-out on the socket this is reached even when the peer reads nothing,
            // so a close is noticed.
            if (closing) return EPIPE;
        } else {
            return n < 0 ? errno : EPIPE;
        }
    }
    return 0;
}

int WriteNow(int fd, const char* data, std::size_t size, std::size_t& sent) {
    while (sent < size) {
        ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // EAGAIN comes back here as the answer for a full socket, and sent tells how far the
            // write got.
            return n < 0 ? errno : EPIPE;
        }
    }
    return 0;
}

}  // namespace net
