// A scripted peer for the connection tests, on 127.0.0.1 only: it accepts connections and lets a
// test read upstream frames (4-byte length) and handshake frames (2-byte length), write downstream
// bytes in any split, answer the goscon handshakes with chosen replies, and close.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nettest {

using namespace std::chrono_literals;

class ServerPeer {
public:
    explicit ServerPeer(int fd) : fd_(fd) {}
    ~ServerPeer();
    ServerPeer(const ServerPeer&) = delete;
    ServerPeer& operator=(const ServerPeer&) = delete;

    // Exactly n bytes, or none on timeout or close.
    std::optional<std::string> ReadExact(size_t n, std::chrono::milliseconds timeout = 5s);
    // An upstream message body (4-byte big-endian length first).
    std::optional<std::string> ReadMessage(std::chrono::milliseconds timeout = 5s);
    // A handshake text (2-byte big-endian length first); `header` receives the length read.
    std::optional<std::string> ReadHandshake(std::chrono::milliseconds timeout = 5s, unsigned* header = nullptr);
    // True when nothing arrives within `quiet`.
    bool Silent(std::chrono::milliseconds quiet);
    // True once the client closed its side (end of stream or reset) within the timeout.
    bool WaitClosed(std::chrono::milliseconds timeout = 5s);

    void Write(std::string_view bytes);
    void Close();

private:
    int fd_;
};

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // The next connection, or null when none arrives in time.
    std::unique_ptr<ServerPeer> Accept(std::chrono::milliseconds timeout = 5s);
    // Stops listening: later connects are refused.
    void StopListening();

private:
    int fd_ = -1;
    int port_ = 0;
};

// A downstream frame: 2-byte big-endian length, then the body.
std::string DownFrame(std::string_view body);
std::string Base64Of64(std::uint64_t v);

// The server half of the goscon handshakes.
struct GosconServer {
    std::uint64_t priKey = 0x0FEDCBA987654321ull;
    std::uint64_t secret = 0;
    std::int64_t id = 7;

    struct NewRequest {
        std::uint64_t clientKey = 0;
        std::string service;
    };
    struct ReconnRequest {
        std::int64_t id = 0;
        std::int64_t index = 0;
        std::uint64_t recvnumber = 0;
        std::string head;  // the three lines the MAC covers
        std::uint64_t mac = 0;
    };
    // None when the text is not "0\n" + 12 characters of Base64 + "\n" + service.
    static std::optional<NewRequest> ParseNew(const std::string& text);
    static std::optional<ReconnRequest> ParseReconn(const std::string& text);

    // The reply to a new handshake with this server's key; sets `secret`.
    std::string AcceptNew(const NewRequest& request);
    bool MacValid(const ReconnRequest& request) const;
};

// The server's side of one goscon session as the real peer keeps it across sockets: the stream
// counts both ways (handshake frames excluded), the last 64 KiB of the downstream it sent (its reuse
// buffer), the reconnect answer carrying how much of the upstream it received, and, after a 200
// reply, the resend of the downstream bytes the client lacks.
class GosconPeerSession {
public:
    static constexpr size_t kReuse = 65536;

    GosconServer keys;

    // Sends downstream stream bytes of which only the first `deliver` reach the client; the rest are
    // lost in flight (counted as sent, kept for a resend).
    void Send(ServerPeer& peer, std::string_view bytes, size_t deliver = std::string_view::npos);
    // Reads the upstream until `total` stream bytes arrived in all (not one more), cutting messages.
    bool ReceiveUntil(ServerPeer& peer, std::uint64_t total, std::chrono::milliseconds timeout = 5s);
    // Answers a reconnect request on the new socket; returns the status it sent.
    int Answer(ServerPeer& peer, const GosconServer::ReconnRequest& request);

    std::uint64_t sent() const { return sent_; }
    std::uint64_t received() const { return received_; }
    const std::vector<std::string>& bodies() const { return bodies_; }

private:
    std::string reuse_;
    std::uint64_t sent_ = 0, received_ = 0;
    std::string partial_;
    std::vector<std::string> bodies_;
    std::int64_t lastIndex_ = 1;
};

}  // namespace nettest
