/*
 * Plays the server side of the connection tests over TCP sockets. A listening socket hands each
 * accepted descriptor to a peer object, which reads length-prefixed frames against a deadline and
 * writes raw bytes. Handshake texts are parsed and answered on top of that; accepting a new
 * handshake sets the shared secret that a later reconnect's MAC is checked with. The session keeps
 * byte counts in both directions and the recent downstream bytes, so that a reconnect can resend
 * what the client lacks.
 */
#include "net/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cerrno>
#include <stdexcept>
#include <vector>

#include "net/dh64.h"
#include "resources/crypt_utils.h"
#include "resources/hash.h"

namespace nettest {

namespace {

bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (r < 0 && errno == EINTR);
    // A hang-up or error also makes poll return above zero, so true means that recv will not
    // block, not that data is there.
    return r > 0;
}

std::array<std::uint8_t, 8> Le8(std::uint64_t v) {
    std::array<std::uint8_t, 8> b{};
    for (int i = 0; i < 8; ++i) b[static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
}

// The eight bytes come lowest first, so the loop starts at byte 7 and shifts upward:
// "BQAAAAAAAAA=" gives 5. Bad Base64 or another length gives none.
std::optional<std::uint64_t> DecodeKey(std::string_view text) {
    auto bytes = CryptUtils::Base64DecodeToByte(text);
    if (!bytes || bytes->size() != 8) return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | (*bytes)[static_cast<size_t>(i)];
    return v;
}

std::optional<std::int64_t> Number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

ServerPeer::~ServerPeer() { Close(); }

void ServerPeer::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::optional<std::string> ServerPeer::ReadExact(size_t n, std::chrono::milliseconds timeout) {
    std::string out;
    // One deadline covers the entire read, so a client that trickles bytes can't extend it. Asking
    // recv for no more than is still needed leaves the next frame in the socket. Bytes taken
    // before a timeout or close are dropped; n = 0 succeeds without waiting.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(fd_, left)) return std::nullopt;
        char buf[65536];
        ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0) return std::nullopt;
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

std::optional<std::string> ServerPeer::ReadMessage(std::chrono::milliseconds timeout) {
    auto head = ReadExact(4, timeout);
    if (!head) return std::nullopt;
    std::uint32_t n = 0;
    for (unsigned char c : *head) n = (n << 8) | c;
    return ReadExact(n, timeout);
}

std::optional<std::string> ServerPeer::ReadHandshake(std::chrono::milliseconds timeout, unsigned* header) {
    auto head = ReadExact(2, timeout);
    if (!head) return std::nullopt;
    unsigned n = (static_cast<unsigned char>((*head)[0]) << 8) | static_cast<unsigned char>((*head)[1]);
    if (header) *header = n;
    return ReadExact(n, timeout);
}

bool ServerPeer::Silent(std::chrono::milliseconds quiet) { return !WaitReadable(fd_, quiet); }

bool ServerPeer::WaitClosed(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(fd_, left)) return false;
        char buf[4096];
        ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
        if (got <= 0) return true;
    }
}

void ServerPeer::Write(std::string_view bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return instead of a SIGPIPE.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("test server: write failed");
        sent += static_cast<size_t>(n);
    }
}

LoopbackServer::LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("test server: socket");
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname reads it back once bind has fixed it.
    addr.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0)
        throw std::runtime_error("test server: bind/listen");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

LoopbackServer::~LoopbackServer() { StopListening(); }

void LoopbackServer::StopListening() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::unique_ptr<ServerPeer> LoopbackServer::Accept(std::chrono::milliseconds timeout) {
    if (fd_ < 0 || !WaitReadable(fd_, timeout)) return nullptr;
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return nullptr;
    return std::make_unique<ServerPeer>(c);
}

std::string DownFrame(std::string_view body) {
    std::string f;
    f.push_back(static_cast<char>((body.size() >> 8) & 0xFF));
    f.push_back(static_cast<char>(body.size() & 0xFF));
    f.append(body);
    return f;
}

std::string Base64Of64(std::uint64_t v) {
    auto b = Le8(v);
    return CryptUtils::Base64Encode(std::span<const std::uint8_t>(b));
}

std::optional<GosconServer::NewRequest> GosconServer::ParseNew(const std::string& text) {
    // The key takes positions 2 to 13, its newline position 14, and the service the rest, which
    // may be empty. The size test must come before text[14] is read.
    if (text.rfind("0\n", 0) != 0 || text.size() < 15 || text[14] != '\n') return std::nullopt;
    auto key = DecodeKey(std::string_view(text).substr(2, 12));
    if (!key) return std::nullopt;
    return NewRequest{*key, text.substr(15)};
}

std::optional<GosconServer::ReconnRequest> GosconServer::ParseReconn(const std::string& text) {
    std::vector<std::string_view> lines;
    std::string_view rest(text);
    for (size_t nl; (nl = rest.find('\n')) != std::string_view::npos;) {
        lines.push_back(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
    }
    // The last piece has no newline after it, so the loop misses it. A trailing newline would make
    // a fifth, empty line and the text would be refused.
    lines.push_back(rest);
    if (lines.size() != 4) return std::nullopt;
    auto id = Number(lines[0]), index = Number(lines[1]), recv = Number(lines[2]);
    auto mac = DecodeKey(lines[3]);
    if (!id || !index || !recv || !mac) return std::nullopt;
    ReconnRequest r;
    r.id = *id;
    r.index = *index;
    r.recvnumber = static_cast<std::uint64_t>(*recv);
    r.head = text.substr(0, text.size() - lines[3].size());
    r.mac = *mac;
    return r;
}

std::string GosconServer::AcceptNew(const NewRequest& request) {
    secret = DH64::dh64::Secret(priKey, request.clientKey);
    return std::to_string(id) + "\n" + Base64Of64(DH64::dh64::Publickey(priKey));
}

bool GosconServer::MacValid(const ReconnRequest& request) const {
    auto s = Le8(secret);
    return hash::hmac(hash::hashGen1(request.head), s) == request.mac;
}

// The count and the reuse buffer take all the bytes, the socket just the first deliver. Sending 10
// with deliver 4 leaves the client at 4, and a reconnect reporting 4 gets the last 6.
void GosconPeerSession::Send(ServerPeer& peer, std::string_view bytes, size_t deliver) {
    sent_ += bytes.size();
    reuse_.append(bytes);
    if (reuse_.size() > kReuse) reuse_.erase(0, reuse_.size() - kReuse);
    peer.Write(bytes.substr(0, std::min(deliver, bytes.size())));
}

// total counts from the start of the session, not from this call. An incomplete message stays in
// partial_ for the next call: 00 00 00 02 'a' 'b' 00 00 yields "ab" and keeps two bytes.
bool GosconPeerSession::ReceiveUntil(ServerPeer& peer, std::uint64_t total, std::chrono::milliseconds timeout) {
    if (total < received_) return false;
    auto bytes = peer.ReadExact(static_cast<size_t>(total - received_), timeout);
    if (!bytes) return false;
    received_ = total;
    partial_ += *bytes;
    size_t at = 0;
    while (partial_.size() - at >= 4) {
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(partial_[at + static_cast<size_t>(i)]);
        if (partial_.size() - at - 4 < n) break;
        bodies_.push_back(partial_.substr(at + 4, n));
        at += 4 + n;
    }
    partial_.erase(0, at);
    return true;
}

int GosconPeerSession::Answer(ServerPeer& peer, const GosconServer::ReconnRequest& request) {
    // The difference is taken modulo 2^32, so it survives a wrap: sent_ = 2^32 + 10 and a client
    // count of 2^32 - 6 give 16. A client claiming 12 when 10 were sent gives 4294967294, which
    // exceeds the buffer and ends in 406.
    auto missing = static_cast<std::uint32_t>(static_cast<std::uint32_t>(sent_) - request.recvnumber);
    const char* status = "200 OK";
    // The first failing test picks the status. lastIndex_ starts at 1 and moves only on a 200, so
    // the first reconnect needs index 2 or more, and an index refused with 406 can be used again.
    if (request.id != keys.id)
        status = "404 User Not Found";
    else if (!keys.MacValid(request))
        status = "401 Unauthorized";
    else if (request.index <= lastIndex_)
        status = "403 Index Expired";
    else if (missing > reuse_.size())
        status = "406 Not Acceptable";
    std::string reply = DownFrame(std::to_string(static_cast<std::uint32_t>(received_)) + "\n" + status);
    int code = std::atoi(status);
    if (code == 200) {
        lastIndex_ = request.index;
        // The resent bytes follow the reply frame raw, and sent_ stays as it is because Send
        // already counted them.
        reply += reuse_.substr(reuse_.size() - missing);
    }
    peer.Write(reply);
    return code;
}

}  // namespace nettest
