// A small goscon peer for the sample game, on 127.0.0.1 only: the new-connection handshake (64-bit
// key exchange), the reconnect handshake with its MAC check and status codes, then an echo of every
// upstream message (4-byte length) as a downstream frame (2-byte length).
//
//   goscon_server [--port N] [--plain]    serve until interrupted (default port 7000)
//   goscon_server --demo                  serve on a free port and run a TcpConnect client against it:
//                                         handshake, a message round trip, a reconnect, another round trip
//
// --plain skips the handshakes (for connections made without a target service).

#include <arpa/inet.h>
#include <poll.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/player.h"
#include "boot/lua_manager.h"
#include "boot/zorn_event_lua_helper.h"
#include "net/dh64.h"
#include "net/tcp_connect.h"
#include "resources/crypt_utils.h"
#include "resources/hash.h"

namespace {

std::mutex g_printLock;

// The lock covers the prefix, the text and the line end, so lines from the connection threads and
// the demo client do not mix. The format attribute lets the compiler check arguments against the
// format string.
__attribute__((format(printf, 2, 3))) void Say(const char* who, const char* fmt, ...) {
    std::lock_guard l(g_printLock);
    std::printf("[%s] ", who);
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

using Clock = std::chrono::steady_clock;

// Reads n bytes; with a deadline, gives up once it has passed (a peer trickling bytes included).
bool ReadAll(int fd, void* out, size_t n, std::optional<Clock::time_point> deadline = std::nullopt) {
    // recv may return fewer bytes than asked for, so the loop moves p forward and lowers n until
    // nothing is left. End of stream and errors both give false, and the bytes read so far are
    // then of no use to the caller.
    auto* p = static_cast<char*>(out);
    while (n) {
        if (deadline) {
            // Worked out again on every pass, so each small piece a peer sends does not start a
            // new time allowance. The cast cuts off fractions, so less than one millisecond left
            // counts as expired.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd pfd{fd, POLLIN, 0};
            int ready = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 60000)));
            // A signal can interrupt poll before anything arrives; the next pass recomputes the
            // remaining time and waits again.
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
        }
        ssize_t got = ::recv(fd, p, n, 0);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE,
        // which would end the whole process. send may also take only part of the data, hence the
        // loop.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Puts a two-byte big-endian length before the body: 300 bytes give 0x01 0x2C. The length holds at
// most 65535, so callers must keep bodies within that.
std::string DownFrame(const std::string& body) {
    std::string f;
    f.push_back(static_cast<char>((body.size() >> 8) & 0xFF));
    f.push_back(static_cast<char>(body.size() & 0xFF));
    return f + body;
}

// Least significant byte first, whatever the byte order of the machine: 0x0102 gives 0x02, 0x01
// and six zeros.
std::array<std::uint8_t, 8> Le8(std::uint64_t v) {
    std::array<std::uint8_t, 8> b{};
    for (int i = 0; i < 8; ++i) b[static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
}

// The reverse of Le8 on Base64 text. Anything that does not decode to exactly 8 bytes gives
// nullopt, which the handshake treats as a bad key or a bad MAC.
std::optional<std::uint64_t> DecodeLe8(const std::string& text) {
    auto bytes = CryptUtils::Base64DecodeToByte(text);
    if (!bytes || bytes->size() != 8) return std::nullopt;
    std::uint64_t v = 0;
    // Starts from the last byte because it is the most significant one; each pass shifts the
    // earlier bytes up by eight bits.
    for (int i = 7; i >= 0; --i) v = (v << 8) | (*bytes)[static_cast<size_t>(i)];
    return v;
}

// Keeps empty pieces, so the number of lines is one more than the number of line breaks.
// "0\nKEY\n" gives three lines, the last one empty, and still counts as a new connection with an
// empty service name.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    out.push_back(text.substr(start));
    return out;
}

// What the server remembers of a connection between sockets.
struct Link {
    // Agreed in the new-connection handshake and used as the MAC key when the client reconnects.
    std::uint64_t secret = 0;
    // Indexes of reconnects whose MAC was right; each one is accepted only once per connection.
    std::set<long long> usedIndexes;
    std::uint32_t sent = 0;      // downstream stream bytes, handshake replies excluded
    std::uint32_t received = 0;  // upstream bytes of whole messages
    std::string reuse;           // the last downstream bytes, sent again to a resumed client
};

// The most downstream bytes kept per connection, and so the most a client can have missed and
// still resume.
constexpr size_t kReuse = 65536;

class Server {
public:
    // A peer that has not finished its handshake within `handshakeLimit` is dropped, so half-open
    // handshakes cannot hold threads.
    Server(int port, bool plain, std::chrono::milliseconds handshakeLimit = std::chrono::seconds(10))
        : plain_(plain), handshakeLimit_(handshakeLimit) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never anything but the loopback address
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) {
            std::perror("goscon_server: bind 127.0.0.1");
            std::exit(1);
        }
        // Port 0 lets the system choose a free port, so the real number is read back. Demo relies
        // on this. The socket already listens here, so clients can connect before Run starts and
        // wait in the queue.
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    int port() const { return port_; }

    void Run() {
        for (;;) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // One thread per peer, since Serve blocks on its socket. The thread owns the socket
            // and closes it after Serve, whichever way that returns.
            std::thread([this, c] {
                Serve(c);
                ::close(c);
            }).detach();
        }
    }

private:
    // Does the handshake unless the server is plain, then echoes messages until the peer closes,
    // an error occurs or a message is too long. Only the handshake has a deadline; a connected
    // client may stay silent as long as it likes.
    void Serve(int c) {
        // Stays 0 on a plain server. Real ids start at 1, so 0 means there is no Link to update.
        std::uint64_t id = 0;
        if (!plain_ && !Handshake(c, id, Clock::now() + handshakeLimit_)) {
            Say("server", "peer dropped: no handshake within %lld ms", static_cast<long long>(handshakeLimit_.count()));
            return;
        }
        for (;;) {
            unsigned char head[4];
            if (!ReadAll(c, head, 4)) break;
            std::uint32_t n = (std::uint32_t{head[0]} << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
            // Checked before the body is allocated. It also keeps the reply within the two-byte
            // length: 65000 bytes plus the 6 of "echo: " make 65006, below 65535.
            if (n > 65000) {
                Say("server", "message of %u bytes refused", n);
                break;
            }
            std::string body(n, '\0');
            if (!ReadAll(c, body.data(), n)) break;
            std::string reply = DownFrame("echo: " + body);
            Say("server", "message \"%s\" -> \"echo: %s\"", body.c_str(), body.c_str());
            if (!WriteAll(c, reply)) break;
            // Counts are updated only after the whole reply was written. They include the length
            // bytes: "hello" adds 4 + 5 = 9 to received, and its reply adds 2 + 11 = 13 to sent.
            if (id) {
                std::lock_guard l(lock_);
                Link& link = links_[id];
                link.received += 4 + n;
                link.sent += static_cast<std::uint32_t>(reply.size());
                link.reuse += reply;
                // Drops the oldest bytes, so reuse always ends at the stream position given by
                // sent. The reconnect code relies on that to find the missing part.
                if (link.reuse.size() > kReuse) link.reuse.erase(0, link.reuse.size() - kReuse);
            }
        }
        Say("server", "connection %llu closed", static_cast<unsigned long long>(id));
    }

    // Reads one request with a two-byte length and tells its kind by the lines: three lines
    // starting with "0" open a new connection, four lines ask to resume one. Returns true only if
    // the client was accepted and the reply was written; id then names its Link.
    bool Handshake(int c, std::uint64_t& id, Clock::time_point deadline) {
        unsigned char head[2];
        if (!ReadAll(c, head, 2, deadline)) return false;
        std::string text((head[0] << 8) | head[1], '\0');
        if (!ReadAll(c, text.data(), text.size(), deadline)) return false;
        auto lines = Lines(text);
        if (lines.size() == 3 && lines[0] == "0") {
            auto clientKey = DecodeLe8(lines[1]);
            // A public key of 0 or 1 stays 0 or 1 whatever power it is raised to, so the shared
            // secret would not depend on the private key.
            if (!clientKey || *clientKey <= 1) return false;
            std::uint64_t pri = DH64::dh64::PrivateKey();
            auto pub = Le8(DH64::dh64::Publickey(pri));
            std::lock_guard l(lock_);
            id = nextId_++;
            // The secret itself is never sent. The reply carries the id and the server's public
            // key, from which the client can work out the same value.
            links_[id].secret = DH64::dh64::Secret(pri, *clientKey);
            Say("server", "new connection %llu for service \"%s\", secret agreed",
                static_cast<unsigned long long>(id), lines[2].c_str());
            return WriteAll(c, DownFrame(std::to_string(id) + "\n" + CryptUtils::Base64Encode(std::span<const std::uint8_t>(pub))));
        }
        if (lines.size() != 4) return false;
        id = std::strtoull(lines[0].c_str(), nullptr, 10);
        long long index = std::atoll(lines[1].c_str());
        std::uint32_t recv = static_cast<std::uint32_t>(std::strtoul(lines[2].c_str(), nullptr, 10));
        auto mac = DecodeLe8(lines[3]);
        // Built from the lines as received, not from the parsed numbers, because the MAC covers
        // the exact text. An index written as "01" would not match if it were printed again as
        // "1".
        std::string head3 = lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n";
        // Held through the checks below, so two reconnects with the same index cannot both pass.
        std::lock_guard l(lock_);
        auto it = links_.find(id);
        const char* status = "200 OK";
        std::uint32_t received = 0;
        std::string resend;
        if (it == links_.end()) {
            status = "404 User Not Found";
        } else {
            received = it->second.received;
            // The MAC is checked before the index is recorded, so a request with a wrong MAC
            // cannot use up an index. A request refused later with 406 has used up its index.
            if (!mac || hash::hmac(hash::hashGen1(head3), Le8(it->second.secret)) != *mac)
                status = "401 Unauthorized";
            else if (!it->second.usedIndexes.insert(index).second)
                status = "403 Index Expired";
            else if (it->second.sent - recv > it->second.reuse.size())
                status = "406 Not Acceptable";  // lost more than is kept, or a count beyond what was sent
            else
                resend = it->second.reuse.substr(it->second.reuse.size() - (it->second.sent - recv));
        }
        // Logged for every outcome; the number of bytes sent again is 0 unless the status is 200.
        Say("server", "reconnect of %llu, index %lld, client received %u bytes: %s, %zu bytes sent again",
            static_cast<unsigned long long>(id), index, recv, status, resend.size());
        // The kept bytes follow the reply without a new length, since they already contain their
        // frame headers and may begin in the middle of a frame. They were counted in sent when
        // first written, so the counters stay as they are.
        if (!WriteAll(c, DownFrame(std::to_string(received) + "\n" + status) + resend)) return false;
        // A refused client still gets the status frame, but false makes Serve end the connection.
        return std::strncmp(status, "200", 3) == 0;
    }

    int fd_ = -1;
    int port_ = 0;
    bool plain_;
    std::chrono::milliseconds handshakeLimit_;
    // Guards links_ and nextId_, which the threads of all connections share.
    std::mutex lock_;
    // Entries stay when their socket closes, which is what lets a later reconnect find the secret,
    // the counters and the kept bytes.
    std::map<std::uint64_t, Link> links_;
    std::uint64_t nextId_ = 1;
};

// Peers that send one byte of a handshake and nothing more: the server closes each of them.
bool SlowHandshakesAreDropped(int port) {
    constexpr int kPeers = 64;
    std::vector<int> peers;
    for (int i = 0; i < kPeers; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        // A peer that cannot connect is left out of the list, so dropped cannot reach kPeers and
        // the check fails.
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            if (fd >= 0) ::close(fd);
            continue;
        }
        const char half = 0;
        ::send(fd, &half, 1, MSG_NOSIGNAL);
        peers.push_back(fd);
    }
    int dropped = 0;
    // One deadline shared by all peers, not 20 seconds for each. The server's handshake limit must
    // be well below it, as the 500 ms of the demo is.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    for (int fd : peers) {
        pollfd pfd{fd, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        char byte;
        // A closed connection makes the socket readable, and recv then gives 0 or an error. A byte
        // of data or a timeout does not count as dropped.
        if (left > 0 && ::poll(&pfd, 1, static_cast<int>(left)) == 1 && ::recv(fd, &byte, 1, 0) <= 0) ++dropped;
        ::close(fd);
    }
    Say("client", "half handshakes dropped by the server: %d of %d", dropped, kPeers);
    return dropped == kPeers;
}

// A main thread for the demo client: frame steps run the actions the connection posts.
int Demo(Server& server) {
    engine::Player player;
    LuaManager::CreateInstance();
    int sink = engine::Debug::AddSink([](const engine::LogEntry& e) {
        if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception) Say("client", "error: %s", e.message.c_str());
    });
    ZornEventLuaHelper::AddLuaCallEvent("ConnectError");
    std::vector<std::string> events;
    ZornEventLuaHelper::HostDispatchEventToLuaHandler =
        boot::HostDispatchEventToLua([&](const std::string& name, const services::EventArgs&) { events.push_back(name); });
    // Steps the player and the event helper until done() holds, or gives up after five seconds.
    // Callbacks and messages are waited for through this loop, since a plain blocking wait would
    // stop the frames that deliver them.
    auto pumpUntil = [&](const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            player.Step(0.016);
            ZornEventLuaHelper::Updata();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    };

    TcpConnect c;
    c.set_name("demo");
    // -1 means the callback has not run yet; the demo takes 1 as success and any other value as
    // failure.
    int result = -1;
    TcpConnect::ConnectCallBack cb([&](int, int r) { result = r; });
    auto roundTrip = [&](const std::string& text) {
        c.Send(text);
        std::string body;
        if (!pumpUntil([&] { return c.DequeueMsg(body); })) return false;
        Say("client", "sent \"%s\", received \"%s\"", text.c_str(), body.c_str());
        return true;
    };

    Say("client", "connecting to 127.0.0.1:%d for service \"game\"", server.port());
    c.ConnectServer("127.0.0.1", server.port(), "game", cb);
    // The wait ends on any result, so a refused connection fails at once instead of using up the
    // five seconds.
    bool ok = pumpUntil([&] { return result != -1; }) && result == 1;
    if (ok)
        Say("client", "handshake done: connection id %lld", static_cast<long long>(c.gosconId()));
    ok = ok && roundTrip("hello");

    if (ok) {
        // Has to be reset before Reconnect, or the 1 left by the first connect would end the wait
        // immediately.
        result = -1;
        Say("client", "reconnecting");
        c.Reconnect(cb);
        ok = pumpUntil([&] { return result != -1; }) && result == 1;
        Say("client", "reconnect %s (status %d)", ok ? "resumed" : "refused", static_cast<int>(c.gosconReconnState()));
        // A second round trip shows that the resumed stream still lines up: a wrong count of
        // resent bytes would shift the frame boundaries.
        ok = ok && roundTrip("again");
    }
    c.Dispose();
    if (ok) ok = SlowHandshakesAreDropped(server.port());
    for (auto& e : events) Say("client", "event %s", e.c_str());
    engine::Debug::RemoveSink(sink);
    // The handler holds a reference to the local events list, so it is cleared before that list
    // goes away.
    ZornEventLuaHelper::HostDispatchEventToLuaHandler = nullptr;
    Say("client", ok ? "demo passed" : "demo FAILED");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 7000;
    bool plain = false, demo = false;
    long long handshakeMs = 10000;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (a == "--handshake-ms" && i + 1 < argc) {
            char* end = nullptr;
            handshakeMs = std::strtoll(argv[++i], &end, 10);
            // *end refuses trailing text such as "250ms". An empty value parses as 0 and a number
            // too large for long long is clamped to its limit, so the range check refuses both.
            if (*end || handshakeMs <= 0 || handshakeMs > 3600000) {
                std::fprintf(stderr, "goscon_server: --handshake-ms takes 1 to 3600000\n");
                return 2;
            }
        } else if (a == "--plain") {
            plain = true;
        } else if (a == "--demo") {
            demo = true;
        } else {
            // Also reached when --port or --handshake-ms is the last argument, because their
            // branches need a value after them.
            std::fprintf(stderr, "usage: goscon_server [--port N] [--plain] [--handshake-ms N] | --demo\n");
            return 2;
        }
    }
    if (demo) {
        // The demo ignores the other options: it takes a free port, keeps the handshakes on and
        // uses a short limit so that the dropped-peer check ends quickly.
        Server server(0, false, std::chrono::milliseconds(500));
        std::thread([&server] { server.Run(); }).detach();
        return Demo(server);
    }
    Server server(port, plain, std::chrono::milliseconds(handshakeMs));
    Say("server", "listening on 127.0.0.1:%d%s", server.port(), plain ? " (no handshake)" : "");
    server.Run();
    return 0;
}
