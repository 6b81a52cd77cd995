// Plain connections against the loopback peer: frames both ways, limits, closes, failures, timed
// actions.
#include <stdexcept>

#include "net/net_fixture.h"

using namespace nettest;
using namespace std::chrono_literals;

namespace {

class PlainConnect : public NetTest {
protected:
    // Connects `c` without a target service and waits for the result.
    std::unique_ptr<ServerPeer> Open(TcpConnect& c, ConnectResults& r) {
        c.ConnectServer("127.0.0.1", server.port(), "", r.Callback());
        auto peer = server.Accept();
        EXPECT_TRUE(peer);
        EXPECT_TRUE(PumpUntil([&] { return !r.calls.empty(); }));
        return peer;
    }
    // Bodies taken until `n` arrived or the time is up.
    std::vector<std::string> Take(TcpConnect& c, size_t n, std::chrono::milliseconds timeout = 5s) {
        std::vector<std::string> got;
        PumpUntil(
            [&] {
                std::string body;
                while (c.DequeueMsg(body)) got.push_back(body);
                return got.size() >= n;
            },
            timeout);
        return got;
    }
};

}  // namespace

TEST_F(PlainConnect, FramesTravelBothWaysWithoutLoss) {
    TcpConnect c;
    c.set_name("Mian");
    ConnectResults r;
    c.Send("before connect");  // dropped: the connection is not open
    c.ConnectServer("127.0.0.1", server.port(), "", r.Callback());
    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(PumpUntil([&] { return !r.calls.empty(); }));
    EXPECT_EQ(r.calls, (std::vector<std::pair<int, int>>{{c.ConnectionId(), 1}}));
    EXPECT_EQ(c.state(), State::Connecting);
    EXPECT_FALSE(c.IsGoscon());

    // Upstream: a 4-byte big-endian length, then the body, frames whole and in order.
    const std::string binary("a\0b\xff", 4);
    c.Send(binary);
    c.Send("");
    c.Send(std::string(100000, 'q'));  // more than one socket write
    c.Send("abc");
    EXPECT_EQ(peer->ReadMessage(), binary);
    EXPECT_EQ(peer->ReadMessage(), "");
    EXPECT_TRUE(peer->ReadMessage() == std::string(100000, 'q'));
    EXPECT_EQ(peer->ReadExact(7), std::string("\0\0\0\x03" "abc", 7));

    // Downstream: several frames in one write, an empty body, a header split from its body, a
    // header split in the middle.
    peer->Write(DownFrame("one") + DownFrame("") + DownFrame("two"));
    EXPECT_EQ(Take(c, 3), (std::vector<std::string>{"one", "", "two"}));
    std::string split = DownFrame("split body") + DownFrame("x");
    peer->Write(split.substr(0, 1));
    EXPECT_TRUE(Take(c, 1, 100ms).empty());
    peer->Write(split.substr(1, 4));
    EXPECT_TRUE(Take(c, 1, 100ms).empty());
    peer->Write(split.substr(5));
    EXPECT_EQ(Take(c, 2), (std::vector<std::string>{"split body", "x"}));
    std::string none = "left";
    EXPECT_FALSE(c.DequeueMsg(none));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(Count("ConnectError"), 0u);
}

TEST_F(PlainConnect, BurstLargerThanTheSocketBufferGoesOutWholeAndInOrder) {
    TcpConnect c;
    ConnectResults r;
    auto peer = Open(c, r);
    // Far more than the kernel takes at once: writes come back short and are continued.
    const int frames = 96;
    for (int i = 0; i < frames; ++i) c.Send(std::string(60000 + i, static_cast<char>('A' + i % 26)));
    for (int i = 0; i < frames; ++i) {
        auto body = peer->ReadMessage();
        ASSERT_TRUE(body) << i;
        ASSERT_EQ(body->size(), static_cast<size_t>(60000 + i)) << i;
        ASSERT_EQ(body->find_first_not_of(static_cast<char>('A' + i % 26)), std::string::npos) << i;
    }
    PumpFor(50ms);
    EXPECT_EQ(Count("ConnectError"), 0u);
}

TEST_F(PlainConnect, LargestBodyIsReceivedAndARefusedLengthCloses) {
    TcpConnect c;
    c.set_name("Mian");
    ConnectResults r;
    auto peer = Open(c, r);
    peer->Write(DownFrame(std::string(65534, 'z')) + DownFrame("next"));
    auto got = Take(c, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0] == std::string(65534, 'z'));
    EXPECT_EQ(got[1], "next");

    peer->Write(std::string("\xff\xff", 2) + "anything");
    ASSERT_TRUE(PumpUntil([&] { return Count("ConnectError") == 1; }));
    EXPECT_TRUE(ErrorLogged("Mian : 包体长度超过上限"));
    EXPECT_TRUE(ErrorLogged("Mian : 接收异常"));
    EXPECT_EQ(c.state(), State::NoStart);
    EXPECT_TRUE(c.isError());
    EXPECT_TRUE(peer->WaitClosed());
}

TEST_F(PlainConnect, ServerCloseIsReportedWhateverTheName) {
    for (const char* name : {"Mian", "Chat", ""}) {
        events.clear();
        TcpConnect c;
        c.set_name(name);
        ConnectResults r;
        auto peer = Open(c, r);
        peer->Close();
        ASSERT_TRUE(PumpUntil([&] { return Count("ConnectError") == 1; })) << name;
        EXPECT_TRUE(ErrorLogged(std::string(name) + " : 服务器关闭连接")) << name;
        EXPECT_EQ(c.state(), State::NoStart) << name;
        EXPECT_TRUE(c.isError()) << name;
    }
}

TEST_F(PlainConnect, ConnectFailuresReachTheCallback) {
    // Nothing listens on the port any more: refused, reported through the callback.
    int port = server.port();
    server.StopListening();
    {
        TcpConnect c;
        ConnectResults r;
        c.ConnectServer("127.0.0.1", port, "", r.Callback());
        ASSERT_TRUE(PumpUntil([&] { return !r.calls.empty(); }));
        EXPECT_EQ(r.calls, (std::vector<std::pair<int, int>>{{c.ConnectionId(), 0}}));
        EXPECT_EQ(c.state(), State::NoStart);
        EXPECT_TRUE(ErrorLogged("ConnectionRefused"));
        EXPECT_EQ(Count("ConnectError"), 0u);  // connect failures are not connection errors
    }
    {
        TcpConnect c;
        c.ConnectServer("127.0.0.1", port, "", nullptr);  // the default callback
        ASSERT_TRUE(PumpUntil([&] { return Count("Connectfail") == 1; }));
    }

    // Addresses that are not literal IPv4 addresses fail at once, on this thread, without a lookup.
    for (const char* address : {"localhost", "127.0.0", "::1", "", "127.0.0.1 ", "256.1.1.1"}) {
        log.Clear();
        TcpConnect c;
        ConnectResults r;
        c.ConnectServer(address, port, "", r.Callback());
        EXPECT_EQ(r.calls, (std::vector<std::pair<int, int>>{{c.ConnectionId(), 0}})) << address;
        Frame();
        EXPECT_TRUE(ErrorLogged(" : ConnectServer Error")) << address;
        EXPECT_TRUE(ErrorLogged("invalid IP address")) << address;
        EXPECT_EQ(c.state(), State::NoStart);
    }
    TcpConnect badPort;
    ConnectResults r;
    badPort.ConnectServer("127.0.0.1", 70000, "", r.Callback());
    EXPECT_EQ(r.calls.size(), 1u);
    events.clear();
    TcpConnect byDefault;
    byDefault.ConnectServer("localhost", port, "", nullptr);
    Frame();
    EXPECT_EQ(events, std::vector<std::string>{"Connectfail"});
}

TEST_F(PlainConnect, DisposeDuringABlockedReceiveClosesQuietlyAndKeepsBodies) {
    TcpConnect c;
    ConnectResults r;
    auto peer = Open(c, r);
    peer->Write(DownFrame("kept"));
    std::this_thread::sleep_for(200ms);  // the worker queues it and blocks in the next receive
    c.Dispose();
    EXPECT_EQ(c.state(), State::NoStart);
    EXPECT_TRUE(peer->WaitClosed());
    c.Send("after dispose");  // dropped without a word
    PumpFor(100ms);
    EXPECT_EQ(Count("ConnectError"), 0u);
    EXPECT_FALSE(ErrorLogged("接收异常"));
    EXPECT_FALSE(c.isError());
    std::string body;
    EXPECT_TRUE(c.DequeueMsg(body));
    EXPECT_EQ(body, "kept");
}

TEST_F(PlainConnect, ReconnectPostsTheEventNotTheCallback) {
    TcpConnect c;
    ConnectResults first, again;
    auto peer = Open(c, first);
    // A cut-off frame on the old socket must not continue on the new one.
    peer->Write(DownFrame("never completed").substr(0, 6));
    std::this_thread::sleep_for(100ms);

    c.Reconnect(again.Callback());
    auto peer2 = server.Accept();
    ASSERT_TRUE(peer2);
    ASSERT_TRUE(PumpUntil([&] { return Count("ConnectSuccess") == 1; }));
    EXPECT_TRUE(again.calls.empty());  // a plain reconnect only posts the event
    EXPECT_EQ(c.state(), State::Connecting);
    EXPECT_TRUE(peer->WaitClosed());

    peer2->Write(DownFrame("fresh"));
    std::string body;
    ASSERT_TRUE(PumpUntil([&] { return c.DequeueMsg(body); }));
    EXPECT_EQ(body, "fresh");
    c.Send("up");
    EXPECT_EQ(peer2->ReadMessage(), "up");

    // With the server gone the reconnect fails: "Connectfail", and still no callback.
    server.StopListening();
    c.Reconnect(again.Callback());
    ASSERT_TRUE(PumpUntil([&] { return Count("Connectfail") == 1; }));
    EXPECT_EQ(c.state(), State::NoStart);
    EXPECT_TRUE(again.calls.empty());
    EXPECT_EQ(Count("ConnectError"), 0u);
}

TEST_F(PlainConnect, TimedActionRunsUntilStoppedAndSurvivesErrors) {
    TcpConnect c;
    c.set_name("Timer");
    int runs = 0;
    c.StartThread(0, TcpConnect::ThreadCallBack([&] { ++runs; }));
    c.StartThread(100, nullptr);
    PumpFor(150ms);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(c.stopThread());

    c.StartThread(30, TcpConnect::ThreadCallBack([&] {
        ++runs;
        if (runs == 2) throw std::runtime_error("tick failed");
    }));
    EXPECT_FALSE(c.stopThread());
    ASSERT_TRUE(PumpUntil([&] { return runs >= 1; }, 1s));  // the first run is posted at once
    ASSERT_TRUE(PumpUntil([&] { return runs >= 4; }));
    EXPECT_TRUE(ErrorLogged("Timer : std::runtime_error: tick failed"));
    c.StopThread();
    EXPECT_TRUE(c.stopThread());
    int stoppedAt = runs;
    PumpFor(150ms);
    EXPECT_LE(runs, stoppedAt + 1);  // at most a run that was already queued

    // Starting again replaces the running loop: the first one never runs twice.
    int a = 0, b = 0;
    c.StartThread(200, TcpConnect::ThreadCallBack([&] { ++a; }));
    c.StartThread(200, TcpConnect::ThreadCallBack([&] { ++b; }));
    PumpFor(500ms);
    EXPECT_LE(a, 1);
    EXPECT_GE(b, 2);

    // Dispose ends the loop too.
    c.Dispose();
    EXPECT_TRUE(c.stopThread());
    int disposedAt = b;
    PumpFor(450ms);
    EXPECT_LE(b, disposedAt + 1);
}

TEST_F(PlainConnect, NilMessageIsAnErrorAndTheRegistryExposesTheClass) {
    TcpConnect c;
    c.set_name("Lua");
    c.Send(nullptr);
    Frame();
    EXPECT_TRUE(ErrorLogged("Lua : 要发送的bytes为空"));

    const engine::TypeInfo* t = engine::TypeRegistry::Get().Find("TcpConnect");
    ASSERT_TRUE(t);
    for (const char* m : {"ConnectServer", "Reconnect", "Send", "DequeueMsg", "StartThread", "StopThread", "Dispose"})
        EXPECT_FALSE(t->FindMethods(m).empty()) << m;
    for (const char* p : {"IsGoscon", "isError", "name", "state", "gosconReconnState"})
        EXPECT_TRUE(t->FindProperty(p)) << p;
    EXPECT_EQ(t->FindMethods("DequeueMsg")[0]->arity, 0);  // the body comes back as an out value
}
