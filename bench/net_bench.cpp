// Server-connection benchmarks, each beside its reference in the same run, each at three sizes:
//  - frame cutting of a stream of mixed-size frames in memory (MB/s) beside memcpy of the same bytes
//    in the same receive-sized pieces (receives of 1, 16 and 64 KiB);
//  - loopback request/response round trips through TcpConnect beside a plain blocking-socket client,
//    both against the same echo server (messages of 64 B, 4 KiB and 60,000 B);
//  - a burst of messages sent through TcpConnect's queue beside blocking writes of the same frames,
//    both to a server that reads and discards (1k, 10k and 100k messages of 256 B).
// Run with --benchmark_repetitions; the ratios of the medians are printed after the table.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_ratio.h"
#include "boot/lua_manager.h"
#include "net/frame_cutter.h"
#include "net/tcp_connect.h"

namespace {

// ----- frame cutting

const std::string& MixedStream() {
    // Built once, on the first call, and kept for the whole run. The fixed seed makes the cutter
    // and the memcpy reference walk the same bytes.
    static const std::string stream = [] {
        std::mt19937 rng(42);
        std::string s;
        // The size is tested before each frame is added, so the stream runs a little past 8 MiB
        // but ends on a frame boundary. BM_FrameCutting relies on that when it starts the stream
        // again with the same cutter.
        while (s.size() < (8u << 20)) {
            // Mostly small messages, some medium, a few near the limit.
            unsigned pick = rng() % 100;
            // Gives 0 to 255 bytes for 80 picks in 100, 256 to 4351 for 18 and 30000 to 64999 for
            // 2. The largest still fits the two-byte length, and a zero gives a frame that is only
            // its header.
            size_t n = pick < 80 ? rng() % 256 : pick < 98 ? 256 + rng() % 4096 : 30000 + rng() % 35000;
            // The length goes high byte first and leaves out the header itself: a body of 300
            // bytes starts with 0x01 0x2C.
            s.push_back(static_cast<char>(n >> 8));
            s.push_back(static_cast<char>(n & 0xFF));
            s.append(n, static_cast<char>('a' + n % 26));
        }
        return s;
    }();
    return stream;
}

void BM_FrameCutting(benchmark::State& state) {
    const size_t kReceive = static_cast<size_t>(state.range(0));
    const std::string& stream = MixedStream();
    // Made outside the timed loop, so its state carries over from one pass of the stream to the
    // next.
    auto cutter = std::make_unique<net::FrameCutter>();
    std::deque<std::string> queue;
    size_t frames = 0;
    for (auto _ : state) {
        size_t at = 0;
        while (at < stream.size()) {
            // A piece is cut short by the room left in the cutter or by the end of the stream. The
            // loop advances by n, so it needs Free() to be above zero again once the frames are
            // consumed and Compact() has run.
            size_t n = std::min({kReceive, cutter->Free(), stream.size() - at});
            std::memcpy(cutter->WritePtr(), stream.data() + at, n);
            cutter->Commit(n);
            at += n;
            std::string_view body;
            // One piece may complete many frames or none; a frame still incomplete ends this loop
            // and waits for the next piece.
            while (cutter->Next(body) == net::FrameCutter::Result::Frame) {
                queue.emplace_back(body);  // the body copy the receive queues for the scripts
                cutter->Consume(body.size());
                ++frames;
            }
            cutter->Compact();
            while (queue.size() > 64) queue.pop_front();
        }
        // The trim stops at 64 bodies, so the newest one is still there to be read.
        benchmark::DoNotOptimize(queue.back());
    }
    // Counts the two-byte headers as well, as the memcpy reference does, so the two rates cover
    // the same bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
// The sizes become part of the benchmark names, such as BM_FrameCutting/1024, which main looks up;
// change them in both places.
BENCHMARK(BM_FrameCutting)->Arg(1024)->Arg(16384)->Arg(65536);

void BM_FrameCuttingReference_memcpy(benchmark::State& state) {
    const size_t kReceive = static_cast<size_t>(state.range(0));
    const std::string& stream = MixedStream();
    // Each piece is copied to the start of this buffer, so it has to hold the largest receive
    // size, 65536 bytes.
    std::vector<char> buffer(net::FrameCutter::BUFF_SIZE);
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += kReceive) {
            size_t n = std::min(kReceive, stream.size() - at);
            std::memcpy(buffer.data(), stream.data() + at, n);
            // Makes the compiler treat the buffer as read, so that a copy the next one overwrites
            // is not dropped.
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_FrameCuttingReference_memcpy)->Arg(1024)->Arg(16384)->Arg(65536);

// ----- loopback round trips

// Echoes every upstream message (4-byte length) back as a downstream frame (2-byte length).
class EchoServer {
public:
    // The port is left at 0, so the kernel picks a free one and getsockname reads it back. The
    // socket listens before the thread starts, so clients may connect as soon as the constructor
    // returns.
    EchoServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) std::abort();
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] {
            for (;;) {
                int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) return;
                int on = 1;
                ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                // Serve is static and gets only the descriptor, so a detached connection thread
                // does not touch the server object.
                std::thread([c] { Serve(c); }).detach();
            }
        });
    }
    ~EchoServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        // On Linux, shutting down a listening socket makes a blocked accept4 fail; the acceptor
        // loop then returns and the join can finish.
        acceptor_.join();
    }
    int port() const { return port_; }

private:
    // Loops because TCP may deliver a message in parts. False means the peer closed or an error
    // came; a length of 0 is true without a receive.
    static bool ReadAll(int fd, char* p, size_t n) {
        while (n) {
            ssize_t got = ::recv(fd, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }
    static void Serve(int c) {
        std::string buf;
        for (;;) {
            unsigned char head[4];
            if (!ReadAll(c, reinterpret_cast<char*>(head), 4)) break;
            // Each byte that is shifted is widened first; 0, 0, 16, 0 gives 16 << 8 = 4096.
            size_t n = (size_t{head[0]} << 24) | (size_t{head[1]} << 16) | (size_t{head[2]} << 8) | head[3];
            // The reply has only two bytes for its length, so a longer message ends the
            // connection.
            if (n > 65534) break;
            // The body is received straight behind the new header, so one send carries both:
            // 60,000 bytes come back as 60,002.
            buf.resize(n + 2);
            buf[0] = static_cast<char>(n >> 8);
            buf[1] = static_cast<char>(n & 0xFF);
            if (!ReadAll(c, buf.data() + 2, n)) break;
            if (::send(c, buf.data(), buf.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(buf.size())) break;
        }
        ::close(c);
    }
    int fd_ = -1;
    int port_ = 0;
    std::thread acceptor_;
};

// Started on first use and shared by both round-trip benchmarks.
EchoServer& Server() {
    static EchoServer server;
    return server;
}

void BM_RoundTrip_TcpConnect(benchmark::State& state) {
    const std::string kRequest(static_cast<size_t>(state.range(0)), 'r');
    TcpConnect c;
    c.set_name("bench");
    // The callback does nothing; readiness is polled through state(), and sending begins once it
    // reports Connecting.
    c.ConnectServer("127.0.0.1", Server().port(), "", TcpConnect::ConnectCallBack([](int, int) {}));
    while (c.state() != TcpConnect::eConnectState::Connecting) std::this_thread::yield();
    std::string body;
    size_t n = 0;
    for (auto _ : state) {
        // One message is in flight at a time, so an iteration is one full round trip. The mask
        // below is zero on every 1024th.
        c.Send(kRequest);
        while (!c.DequeueMsg(body)) std::this_thread::yield();
        // No frame step runs here: drop the log lines the workers posted for it.
        if ((++n & 1023) == 0) LuaManager::ClearMainThreadActions();
    }
    // Compares only the last reply, which must come back without its two-byte header.
    if (body != kRequest) state.SkipWithError("wrong echo");
    c.Dispose();
    LuaManager::ClearMainThreadActions();
    state.SetItemsProcessed(state.iterations());
}
// The work is shared with other threads, so wall time is measured. This also adds "/real_time" to
// the names that main looks up.
BENCHMARK(BM_RoundTrip_TcpConnect)->Arg(64)->Arg(4096)->Arg(60000)->UseRealTime();

void BM_RoundTripReference_BlockingSocket(benchmark::State& state) {
    const std::string kRequest(static_cast<size_t>(state.range(0)), 'r');
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(Server().port()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    // Encoded once before the timed loop, which leaves only socket calls to be measured.
    std::string frame = TcpConnect::_EncodeBytes(kRequest);
    // Room for the body and the two-byte downstream header: 66 bytes for a 64-byte message.
    std::string reply(kRequest.size() + 2, '\0');
    for (auto _ : state) {
        if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) break;
        size_t got = 0;
        while (got < reply.size()) {
            ssize_t r = ::recv(fd, reply.data() + got, reply.size() - got, 0);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundTripReference_BlockingSocket)->Arg(64)->Arg(4096)->Arg(60000)->UseRealTime();

// ----- bursts upstream

// Reads and discards; a message of 4 bytes tells how many upstream bytes arrived in all.
class SinkServer {
public:
    SinkServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) std::abort();
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] {
            for (;;) {
                int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) return;
                std::thread([this, c] {
                    char buf[1 << 16];
                    for (;;) {
                        ssize_t n = ::recv(c, buf, sizeof buf, 0);
                        if (n <= 0) break;
                        // Counts raw bytes, length headers included, over all connections. The
                        // total is never reset.
                        received_ += static_cast<size_t>(n);
                    }
                    ::close(c);
                }).detach();
            }
        });
    }
    ~SinkServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        acceptor_.join();
    }
    int port() const { return port_; }
    size_t received() const { return received_.load(); }

private:
    int fd_ = -1;
    int port_ = 0;
    // Atomic because connection threads add to it while the benchmark thread polls it.
    std::atomic<size_t> received_{0};
    std::thread acceptor_;
};

SinkServer& Sink() {
    static SinkServer server;
    return server;
}

const std::string kBurstMessage(256, 'b');

// Takes a total since the server started, not a burst's size, and has no time limit: pass only
// bytes already handed over for sending.
void WaitReceived(size_t total) {
    while (Sink().received() < total) std::this_thread::yield();
}

void BM_Burst_TcpConnect(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    TcpConnect c;
    c.set_name("bench");
    c.ConnectServer("127.0.0.1", Sink().port(), "", TcpConnect::ConnectCallBack([](int, int) {}));
    while (c.state() != TcpConnect::eConnectState::Connecting) std::this_thread::yield();
    // Earlier bursts have already raised the counter, so targets are counted from here.
    size_t start = Sink().received(), sent = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) c.Send(kBurstMessage);
        // Each message is 256 bytes plus a 4-byte length, so a burst of 1000 adds 260,000.
        sent += count * (kBurstMessage.size() + 4);
        WaitReceived(start + sent);  // every byte arrived
        LuaManager::ClearMainThreadActions();
    }
    c.Dispose();
    LuaManager::ClearMainThreadActions();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_Burst_TcpConnect)->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime();

void BM_BurstReference_BlockingSocket(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(Sink().port()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    const std::string frame = TcpConnect::_EncodeBytes(kBurstMessage);
    size_t start = Sink().received(), sent = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            size_t at = 0;
            // A send may take only part of the frame; the next one goes on from there.
            while (at < frame.size()) {
                ssize_t n = ::send(fd, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
        }
        sent += count * frame.size();
        WaitReceived(start + sent);
    }
    ::close(fd);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_BurstReference_BlockingSocket)->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime();

// Each path's rate as a share of its reference's.
void PrintRatio(const MedianRateReporter& r, const std::string& ours, const std::string& reference, double unit,
                const char* what) {
    double a = r.Rate(ours), b = r.Rate(reference);
    // A pair without two positive rates prints nothing, which also keeps the division below from a
    // zero.
    if (a <= 0 || b <= 0) return;
    // The unit scales only the printed rates: 2e9 against 8e9 bytes/s shows 2000.0 and 8000.0
    // MB/s, and 0.25.
    std::printf("%-44s %12.1f %s vs reference %12.1f  -> %.2f of the reference\n", ours.c_str(), a / unit, what, b / unit, a / b);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows, so whatever is left is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianRateReporter reporter;
    // The reporter collects the rates during the run, so the ratios can be printed only after it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* n : {"1024", "16384", "65536"})
        PrintRatio(reporter, std::string("BM_FrameCutting/") + n, std::string("BM_FrameCuttingReference_memcpy/") + n, 1e6, "MB/s");
    for (const char* n : {"64", "4096", "60000"})
        PrintRatio(reporter, std::string("BM_RoundTrip_TcpConnect/") + n + "/real_time",
                   std::string("BM_RoundTripReference_BlockingSocket/") + n + "/real_time", 1, "round trips/s");
    for (const char* n : {"1000", "10000", "100000"})
        PrintRatio(reporter, std::string("BM_Burst_TcpConnect/") + n + "/real_time",
                   std::string("BM_BurstReference_BlockingSocket/") + n + "/real_time", 1, "messages/s");
    benchmark::Shutdown();
    return 0;
}
