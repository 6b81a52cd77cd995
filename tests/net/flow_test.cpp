// A peer that stops reading, and a peer that floods: the connection waits for the one and slows
// the other down, losing nothing either way.
#include <atomic>
#include <thread>

#include "net/net_fixture.h"

using namespace nettest;
using namespace std::chrono_literals;

namespace {

class Flow : public NetTest {
protected:
    std::unique_ptr<ServerPeer> Open(TcpConnect& c) {
        ConnectResults r;
        c.ConnectServer("127.0.0.1", server.port(), "", r.Callback());
        auto peer = server.Accept();
        EXPECT_TRUE(peer);
        EXPECT_TRUE(PumpUntil([&] { return !r.calls.empty(); }));
        EXPECT_EQ(c.state(), State::Connnecting);
        return peer;
    }
};

std::string Tagged(size_t i, size_t size) {
    std::string b(size, static_cast<char>('a' + i % 26));
    std::string tag = std::to_string(i) + ":";
    b.replace(0, tag.size(), tag);
    return b;
}

}  // namespace

TEST_F(Flow, PausedPeerOnlyDelaysTheQueuedMessages) {
    constexpr size_t kMessages = 320, kSize = 65536;  // 20 MiB
    for (auto pause : {500ms, 2000ms, 5000ms}) {
        SCOPED_TRACE(pause.count());
        events.clear();
        TcpConnect c;
        c.set_name("Mian");
        auto peer = Open(c);
        ASSERT_TRUE(peer);
        for (size_t i = 0; i < kMessages; ++i) c.Send(Tagged(i, kSize));
        PumpFor(pause);  // the peer reads nothing meanwhile
        EXPECT_EQ(Count("ConnectError"), 0u);
        EXPECT_EQ(c.state(), State::Connnecting);
        for (size_t i = 0; i < kMessages; ++i) {
            auto body = peer->ReadMessage();
            ASSERT_TRUE(body) << i;
            ASSERT_TRUE(*body == Tagged(i, kSize)) << i;
        }
        // The sender counts a write once the call returns, which can be after the peer has read it.
        for (int wait = 0; wait < 200 && c.upstreamWritten() != kMessages * (kSize + 4); ++wait) PumpFor(10ms);
        EXPECT_EQ(c.upstreamWritten(), kMessages * (kSize + 4));
        PumpFor(20ms);
        EXPECT_EQ(Count("ConnectError"), 0u);
        EXPECT_FALSE(ErrorLogged("发送异常"));
        c.Dispose();  // before the peer closes, so its close reports nothing into the next case
    }
}

TEST_F(Flow, FloodingPeerIsHeldBackByTheBoundedQueue) {
    constexpr size_t kLimit = 1 << 20;
    ASSERT_TRUE(engine::Application::ApplyConfig({{"TcpConnect.receiveQueueBytes", kLimit}}));
    TcpConnect c;
    auto peer = Open(c);
    ASSERT_TRUE(peer);
    // 48 MiB of frames of every size up to the largest, written as fast as the socket takes them.
    constexpr size_t kFrames = 1500;
    auto size = [](size_t i) { return i % 3 == 0 ? size_t{65534} : (i * 7919) % 65534; };
    std::atomic<bool> written{false};
    std::thread flood([&] {
        std::string batch;
        for (size_t i = 0; i < kFrames; ++i) {
            batch += DownFrame(Tagged(i, std::max<size_t>(size(i), 8)));
            if (batch.size() > (1u << 20) || i + 1 == kFrames) {
                peer->Write(batch);
                batch.clear();
            }
        }
        written = true;
    });
    // The scripts take a few bodies a frame, far slower than the peer writes.
    size_t next = 0, peak = 0;
    bool inOrder = true;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (next < kFrames && std::chrono::steady_clock::now() < deadline) {
        Frame();
        peak = std::max(peak, c.queuedBytes());
        std::string body;
        for (int k = 0; k < 8 && c.DequeueMsg(body); ++k, ++next)
            inOrder = inOrder && body == Tagged(next, std::max<size_t>(size(next), 8));
        std::this_thread::sleep_for(1ms);
    }
    flood.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(next, kFrames);
    EXPECT_TRUE(inOrder);
    // At most one receive beyond the bound.
    EXPECT_LE(peak, kLimit + TcpConnect::BUFF_SIZE);
    EXPECT_GE(peak, kLimit / 2);
    EXPECT_EQ(c.queuedBytes(), 0u);
    EXPECT_EQ(Count("ConnectError"), 0u);
}

TEST_F(Flow, BadQueueBoundSettingFallsBackToTheDefault) {
    for (engine::Json bad : {engine::Json(-5), engine::Json("big"), engine::Json(0)}) {
        log.Clear();
        engine::Application::Reset();
        ASSERT_TRUE(engine::Application::ApplyConfig({{"TcpConnect.receiveQueueBytes", bad}}));
        TcpConnect c;
        auto peer = Open(c);
        ASSERT_TRUE(peer);
        EXPECT_TRUE(ErrorLogged("TcpConnect.receiveQueueBytes")) << bad.dump();
        // Still receives.
        peer->Write(DownFrame("ok"));
        std::string body;
        EXPECT_TRUE(PumpUntil([&] { return c.DequeueMsg(body); }));
        EXPECT_EQ(body, "ok");
    }
}

TEST_F(Flow, EmptyFramesCountAgainstTheBound) {
    constexpr size_t kLimit = 64 << 10;
    ASSERT_TRUE(engine::Application::ApplyConfig({{"TcpConnect.receiveQueueBytes", kLimit}}));
    TcpConnect c;
    auto peer = Open(c);
    ASSERT_TRUE(peer);
    // A million empty frames: 2 MB on the wire, nothing in the bodies.
    constexpr size_t kFrames = 1'000'000;
    std::atomic<bool> written{false};
    std::thread flood([&] {
        const std::string batch = [] {
            std::string b;
            for (int i = 0; i < 100'000; ++i) b += DownFrame("");
            return b;
        }();
        for (size_t sent = 0; sent < kFrames; sent += 100'000) peer->Write(batch);
        written = true;
    });
    // Nothing taken for a while: the receive pauses at the bound, counting the messages themselves.
    size_t peakBytes = 0, peakMessages = 0;
    for (int i = 0; i < 50; ++i) {
        Frame();
        std::this_thread::sleep_for(10ms);
        peakBytes = std::max(peakBytes, c.queuedBytes());
        peakMessages = std::max(peakMessages, c.queuedMessages());
    }
    const size_t perReceive = TcpConnect::BUFF_SIZE / TcpConnect::HEADLEN * TcpConnect::kQueuedMessageOverhead;
    EXPECT_LE(peakBytes, kLimit + perReceive) << c.queuedMessages() << " " << c.queuedBytes();
    EXPECT_LE(peakMessages * TcpConnect::kQueuedMessageOverhead, kLimit + perReceive);
    EXPECT_GE(peakMessages, kLimit / TcpConnect::kQueuedMessageOverhead);
    // Taken, every one arrives.
    size_t taken = 0;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    std::string body;
    while (taken < kFrames && std::chrono::steady_clock::now() < deadline) {
        Frame();
        while (c.DequeueMsg(body)) {
            ++taken;
            EXPECT_TRUE(body.empty());
        }
    }
    flood.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(taken, kFrames);
    EXPECT_EQ(c.queuedBytes(), 0u);
    EXPECT_EQ(Count("ConnectError"), 0u);
}
