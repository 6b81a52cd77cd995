// One socket of a connection and its two workers: the I/O worker (connect, then receive) and the
// sender. The descriptors close only after both workers were joined.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace net {

struct SocketSession {
    int fd = -1;
    int wakeFd = -1;  // ends the wait for a connect
    std::atomic<bool> connected{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> streamOpen{false};  // the stream may be written (after the handshake)
    std::mutex lock;
    std::condition_variable cv;
    bool recvRequested = false;
    std::thread io, sender;

    SocketSession() = default;
    SocketSession(const SocketSession&) = delete;
    SocketSession& operator=(const SocketSession&) = delete;
    ~SocketSession();

    // The session whose worker is the calling thread (null on other threads).
    static const SocketSession* Current();
    // Marks the calling thread as one of this session's workers.
    void ServeOnThisThread() const;
    bool OwnsThisThread() const { return Current() == this; }
    // Wakes a blocked receive, send or connect wait; the descriptor stays open until the workers are gone.
    void BeginClose();
    void Join();
};

// A failed socket call, by its errno.
struct SocketError : std::runtime_error {
    explicit SocketError(int e);
    int code;
};

// The socket error names the scripts' logs have always shown.
const char* SocketErrorName(int e);

// Bytes the kernel holds for the socket and has not delivered; 0 when it cannot say.
std::size_t UnsentBytes(int fd);

// Writes until done, an error, or the socket's close. A send time-out is a slow peer, not a failure:
// the write goes on. Returns the errno (0 when all went out).
int WriteFrom(int fd, const char* data, std::size_t size, std::size_t& sent, const std::atomic<bool>& closing);

// Writes what the socket takes without waiting; returns the errno that stopped it (0 when all went out).
int WriteNow(int fd, const char* data, std::size_t size, std::size_t& sent);

}  // namespace net
