// The goscon handshakes against the loopback peer: the key exchange, refused and malformed replies,
// reconnects with every status, and the index and byte count they carry.
#include "net/dh64.h"
#include "net/net_fixture.h"

using namespace nettest;
using namespace std::chrono_literals;
using DH64::dh64;

namespace {

// Drives both ends of a connection from the test body: TcpConnect is the client, ServerPeer the
// accepted socket, and gs plays the server's part in the key exchange. The helpers check with
// EXPECT and return null when no connection or no request arrived, since ASSERT needs a void
// function; the tests therefore assert the returned peer.
class Goscon : public NetTest {
protected:
    // Connects with a target service and reads the new-handshake request.
    std::unique_ptr<ServerPeer> StartNew(TcpConnect& c, ConnectResults& r, const std::string& service,
                                         GosconServer::NewRequest* request = nullptr) {
        c.ConnectServer("127.0.0.1", server.port(), service, r.Callback());
        auto peer = server.Accept();
        EXPECT_TRUE(peer);
        if (!peer) return peer;
        unsigned header = 0;
        auto text = peer->ReadHandshake(5s, &header);
        EXPECT_TRUE(text);
        if (!text) return nullptr;
        // header is the length the frame announced, so a length counted in characters instead of
        // bytes fails here.
        EXPECT_EQ(header, text->size());
        auto parsed = GosconServer::ParseNew(*text);
        EXPECT_TRUE(parsed) << *text;
        // Left untouched when parsing fails, while the peer is still returned; the failed
        // expectation above marks the test.
        if (parsed && request) *request = *parsed;
        return peer;
    }
    // A completed new handshake; `extra` goes out in the same write as the reply.
    std::unique_ptr<ServerPeer> Open(TcpConnect& c, ConnectResults& r, const std::string& extra = "") {
        GosconServer::NewRequest request;
        auto peer = StartNew(c, r, "game", &request);
        if (!peer) return peer;
        peer->Write(DownFrame(gs.AcceptNew(request)) + extra);
        // Ends on a callback with either result, so a returned peer does not by itself prove that
        // the connection opened.
        EXPECT_TRUE(PumpUntil([&] { return !r.calls.empty(); }));
        return peer;
    }
    // Starts a reconnect and reads its request from the new socket.
    std::unique_ptr<ServerPeer> StartReconnect(TcpConnect& c, ConnectResults& r, GosconServer::ReconnRequest& request) {
        c.Reconnect(r.Callback());
        auto peer = server.Accept();
        EXPECT_TRUE(peer);
        if (!peer) return peer;
        // The request goes out once the main thread ran the reconnect continuation.
        EXPECT_TRUE(PumpUntil([&] { return !peer->Silent(1ms); }));
        auto text = peer->ReadHandshake();
        EXPECT_TRUE(text);
        if (!text) return nullptr;
        auto parsed = GosconServer::ParseReconn(*text);
        EXPECT_TRUE(parsed) << *text;
        if (parsed) request = *parsed;
        // gs has to be the object that accepted the handshake, as it holds the secret both sides
        // agreed on.
        EXPECT_TRUE(gs.MacValid(request)) << *text;
        return peer;
    }
    // Pumps until n bodies have arrived, emptying the queue on each turn. It can return more than
    // n, or fewer if the wait gives up, so callers compare the result's size or content.
    std::vector<std::string> Take(TcpConnect& c, size_t n) {
        std::vector<std::string> got;
        PumpUntil([&] {
            std::string body;
            while (c.DequeueMsg(body)) got.push_back(body);
            return got.size() >= n;
        });
        return got;
    }

    // New for each test, since the framework builds a fixture object per test. In tests that loop
    // over cases, each accepted handshake gives it a new secret.
    GosconServer gs;
};

}  // namespace

TEST_F(Goscon, NewHandshakeAgreesOnTheSecretAndOpens) {
    TcpConnect c;
    ConnectResults r;
    // Five characters but eleven bytes: three for each of the Chinese characters, one each for the
    // underscore and the digit.
    const std::string service = "战斗服_1";  // the frame length counts UTF-8 bytes
    GosconServer::NewRequest request;
    auto peer = StartNew(c, r, service, &request);
    ASSERT_TRUE(peer);
    EXPECT_TRUE(c.IsGoscon());
    EXPECT_EQ(request.service, service);
    EXPECT_EQ(request.clientKey, dh64::Publickey(c.dh64PriKey()));
    EXPECT_EQ(c.state(), State::HandShake);
    c.Send("during the handshake");  // dropped: not open yet

    peer->Write(DownFrame(gs.AcceptNew(request)) + DownFrame("welcome"));
    ASSERT_TRUE(PumpUntil([&] { return !r.calls.empty(); }));
    EXPECT_EQ(r.calls, (std::vector<std::pair<int, int>>{{c.ConnectionId(), 1}}));
    EXPECT_EQ(c.state(), State::Connecting);
    EXPECT_EQ(c.gosconId(), 7);
    EXPECT_EQ(c.gosconSecret(), gs.secret);
    EXPECT_EQ(c.gosconSecret(), dh64::Secret(gs.priKey, request.clientKey));
    EXPECT_EQ(Take(c, 1), std::vector<std::string>{"welcome"});  // the reply's companion is kept
    // Nine bytes, 7 of body and 2 of length; the handshake reply ahead of it is not counted.
    EXPECT_EQ(c.gosconRecvnumber(), DownFrame("welcome").size());

    // Also proves that the earlier Send was dropped and not queued, as its text would be read
    // first.
    c.Send("ping");
    EXPECT_EQ(peer->ReadMessage(), "ping");
}

TEST_F(Goscon, RefusedNewHandshakeKeepsWaitingForAReply) {
    TcpConnect c;
    ConnectResults r;
    GosconServer::NewRequest request;
    auto peer = StartNew(c, r, "game", &request);
    ASSERT_TRUE(peer);
    // A lone 0 in place of the id is a refusal: the callback gets 0, yet the socket and the
    // HandShake state stay, so the peer can answer the same request again.
    peer->Write(DownFrame("0"));
    ASSERT_TRUE(PumpUntil([&] { return r.calls.size() == 1; }));
    EXPECT_EQ(r.calls[0].second, 0);
    EXPECT_EQ(c.state(), State::HandShake);
    EXPECT_EQ(c.gosconId(), 0);

    // Later frames are taken as handshake replies again.
    peer->Write(DownFrame(gs.AcceptNew(request)));
    ASSERT_TRUE(PumpUntil([&] { return r.calls.size() == 2; }));
    EXPECT_EQ(r.calls[1].second, 1);
    EXPECT_EQ(c.state(), State::Connecting);
}

TEST_F(Goscon, MalformedRepliesAreReceiveErrors) {
    // The replies fail at the id, the key line, the Base64, the decoded length or the range of the
    // key. With P - 1 the secret could be only 1 or P - 1, and ~0ull is P + 58, above the modulus.
    const std::string replies[] = {
        "abc\n" + Base64Of64(12345),  // id not a number
        "5",                          // no key line
        "5\n***",                     // not Base64
        "5\nAAAA",                    // three bytes
        "5\n" + Base64Of64(0),        // keys that make the secret trivial, or are no keys at all
        "5\n" + Base64Of64(1),
        "5\n" + Base64Of64(dh64::P - 1),
        "5\n" + Base64Of64(dh64::P),
        "5\n" + Base64Of64(~0ull),
    };
    for (const auto& reply : replies) {
        // Count and ErrorLogged look at what was recorded so far, so leftovers of the previous
        // case could satisfy this one.
        events.clear();
        log.Clear();
        TcpConnect c;
        ConnectResults r;
        auto peer = StartNew(c, r, "game");
        ASSERT_TRUE(peer);
        peer->Write(DownFrame(reply));
        ASSERT_TRUE(PumpUntil([&] { return Count("ConnectError") == 1; })) << reply;
        EXPECT_TRUE(ErrorLogged("接收异常")) << reply;
        // Unlike a refusal, a malformed reply does not reach the callback; it surfaces as a
        // ConnectError event and the socket closes.
        EXPECT_TRUE(r.calls.empty()) << reply;
        EXPECT_EQ(c.state(), State::NoStart) << reply;
        EXPECT_TRUE(c.isError()) << reply;
        EXPECT_TRUE(peer->WaitClosed()) << reply;
    }
}

TEST_F(Goscon, ReconnectStatusDecidesTheOutcome) {
    // result is the value handed to the callback, code what gosconReconnState returns afterwards.
    // The text behind the number does not matter: 200 OK and 200 both resume.
    struct Case {
        const char* status;
        int result;
        State state;
        int code;
    } cases[] = {
        {"200 OK", 1, State::Connecting, 200},
        {"200", 1, State::Connecting, 200},
        {"401 Unauthorized", 0, State::NoStart, 401},
        {"403 Index Expired", 0, State::NoStart, 403},
        {"404 User Not Found", 0, State::NoStart, 404},
        {"406 Not Acceptable", 0, State::NoStart, 406},
        {"abc", 0, State::NoStart, 200},  // not a status: not resumed, the code stays as set by Reconnect
    };
    for (const auto& k : cases) {
        log.Clear();
        events.clear();
        TcpConnect c;
        ConnectResults r, rr;
        auto peer = Open(c, r);
        ASSERT_TRUE(peer);
        GosconServer::ReconnRequest request;
        auto peer2 = StartReconnect(c, rr, request);
        ASSERT_TRUE(peer2);
        EXPECT_EQ(request.id, 7);
        EXPECT_EQ(request.index, 2);  // the first reconnect after construction
        EXPECT_EQ(request.recvnumber, 0u);
        EXPECT_EQ(c.state(), State::HandShake);
        EXPECT_TRUE(c.isReconn());
        // Reconnecting closes the old socket, which its peer sees as the end of the connection.
        EXPECT_TRUE(peer->WaitClosed());

        // The first line is the number of upstream bytes the peer has, 0 here as the client sent
        // nothing; the second is the status. The frame in the same write must reach the queue
        // after a resume.
        peer2->Write(DownFrame(std::string("0\n") + k.status) + DownFrame("after"));
        ASSERT_TRUE(PumpUntil([&] { return !rr.calls.empty(); })) << k.status;
        EXPECT_EQ(rr.calls, (std::vector<std::pair<int, int>>{{c.ConnectionId(), k.result}})) << k.status;
        EXPECT_EQ(c.state(), k.state) << k.status;
        EXPECT_EQ(static_cast<int>(c.gosconReconnState()), k.code) << k.status;
        EXPECT_FALSE(c.isReconn());
        if (k.result == 1) {
            EXPECT_EQ(Take(c, 1), std::vector<std::string>{"after"});
            c.Send("resumed");
            EXPECT_EQ(peer2->ReadMessage(), "resumed");
        }
        // The warning matters because the code stays 200 and so cannot tell this outcome from a
        // success.
        if (std::string(k.status) == "abc") {
            EXPECT_TRUE(log.Contains(engine::LogType::Warning, "abc"));
        }
        // A refused resume is an answer and not a fault of the link, so it takes the callback and
        // not the event.
        EXPECT_EQ(Count("ConnectError"), 0u) << k.status;
        c.Dispose();  // before the peers close, so their close reports nothing into the next case
    }
}

TEST_F(Goscon, ReconnectCarriesTheGrowingIndexAndEveryStreamByte) {
    TcpConnect c;
    ConnectResults r, rr;
    // The frames are 7, 1,002 and 7 bytes long, which gives the counts below: 1,009 at the first
    // reconnect and 1,021 at the second.
    const std::string a = DownFrame("alpha"), b = DownFrame(std::string(1000, 'b')), d = DownFrame("delta");
    auto peer = Open(c, r, a);  // a frame in the same write as the reply counts
    ASSERT_TRUE(peer);
    peer->Write(b);
    ASSERT_EQ(Take(c, 2).size(), 2u);

    GosconServer::ReconnRequest request;
    auto peer2 = StartReconnect(c, rr, request);
    ASSERT_TRUE(peer2);
    EXPECT_EQ(request.index, 2);
    EXPECT_EQ(request.recvnumber, a.size() + b.size());
    // This reply stays out of the stream count, as the 1,021 expected later shows.
    peer2->Write(DownFrame("0\n200 OK") + d);
    ASSERT_TRUE(PumpUntil([&] { return rr.calls.size() == 1; }));
    ASSERT_EQ(Take(c, 1), std::vector<std::string>{"delta"});
    // Half a frame when the link drops: counted and kept, so the peer sends only the rest.
    const std::string echo = DownFrame("echo-echo");
    // Two length bytes and the first three of the body. The other six bytes follow on the next
    // socket, straight behind the reply.
    peer2->Write(echo.substr(0, 5));
    ASSERT_TRUE(PumpUntil([&] { return c.gosconRecvnumber() == a.size() + b.size() + d.size() + 5; }));

    auto peer3 = StartReconnect(c, rr, request);
    ASSERT_TRUE(peer3);
    EXPECT_EQ(request.index, 3);
    EXPECT_EQ(request.recvnumber, a.size() + b.size() + d.size() + 5);
    peer3->Write(DownFrame("0\n200 OK") + echo.substr(5));
    ASSERT_TRUE(PumpUntil([&] { return rr.calls.size() == 2; }));
    EXPECT_EQ(Take(c, 1), std::vector<std::string>{"echo-echo"});

    // A new handshake starts the count again; the index keeps growing.
    ConnectResults fresh;
    GosconServer::NewRequest nr;
    auto peer4 = StartNew(c, fresh, "game", &nr);
    ASSERT_TRUE(peer4);
    peer4->Write(DownFrame(gs.AcceptNew(nr)));
    ASSERT_TRUE(PumpUntil([&] { return !fresh.calls.empty(); }));
    auto peer5 = StartReconnect(c, rr, request);
    ASSERT_TRUE(peer5);
    EXPECT_EQ(request.index, 4);
    EXPECT_EQ(request.recvnumber, 0u);
}

TEST_F(Goscon, SecondReconnectIsIgnoredWhileTheFirstRuns) {
    TcpConnect c;
    ConnectResults r, first, second;
    auto peer = Open(c, r);
    ASSERT_TRUE(peer);
    // StartReconnect does not fit here, as both calls have to be made before anything is pumped.
    c.Reconnect(first.Callback());
    c.Reconnect(second.Callback());
    EXPECT_EQ(c.state(), State::Reconnecting);  // until the main thread runs the continuation
    auto peer2 = server.Accept();
    ASSERT_TRUE(peer2);
    // A second socket would show up here within the 200 ms.
    EXPECT_FALSE(server.Accept(200ms));
    ASSERT_TRUE(PumpUntil([&] { return !peer2->Silent(1ms); }));
    auto text = peer2->ReadHandshake();
    ASSERT_TRUE(text);
    auto request = GosconServer::ParseReconn(*text);
    ASSERT_TRUE(request);
    // Still 2 and not 3: the ignored call did not advance the index.
    EXPECT_EQ(request->index, 2);
    peer2->Write(DownFrame("0\n200 OK"));
    ASSERT_TRUE(PumpUntil([&] { return !first.calls.empty(); }));
    EXPECT_EQ(first.calls[0].second, 1);
    EXPECT_TRUE(second.calls.empty());
}

TEST_F(Goscon, ReconnectAfterTheServerWentAwayPostsConnectfail) {
    TcpConnect c;
    ConnectResults r, rr;
    auto peer = Open(c, r);
    ASSERT_TRUE(peer);
    // The reconnect now fails while connecting, before any handshake, so it posts Connectfail and
    // leaves the callback alone.
    server.StopListening();
    c.Reconnect(rr.Callback());
    ASSERT_TRUE(PumpUntil([&] { return Count("Connectfail") == 1; }));
    EXPECT_EQ(c.state(), State::NoStart);
    EXPECT_TRUE(rr.calls.empty());
}

namespace {

// Distinct bodies, each filled with its own byte after its index.
std::vector<std::string> Bodies(size_t count, size_t size, char first) {
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) {
        std::string tag = std::to_string(i) + ":";
        // The tag counts towards size: a size of 10 gives a tag of two characters and eight fill
        // bytes. A size below the tag's length yields the tag alone.
        const size_t fill = size > tag.size() ? size - tag.size() : 0;
        // Six bodies from 'a' are filled with a to f, so a swapped or repeated body, or one with
        // bytes of its neighbour, differs from the expected one.
        out.push_back(tag + std::string(fill, static_cast<char>(first + static_cast<char>(i))));
    }
    return out;
}

// The range is half open: 0 to 3 joins bodies 0, 1 and 2.
std::string Frames(const std::vector<std::string>& bodies, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to; ++i) s += DownFrame(bodies[i]);
    return s;
}

// Sizes and tags only: a failure names the first body that differs without printing 64 KiB.
::testing::AssertionResult SameBodies(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " bodies, expected " << want.size();
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return ::testing::AssertionFailure() << "body " << i << " differs (" << got[i].size() << " bytes, begins '"
                                                 << got[i].substr(0, 8) << "')";
    return ::testing::AssertionSuccess();
}

}  // namespace

// A case opens a session, sends three bodies each way, cuts the link at chosen byte counts,
// reconnects and sends three more. All twelve bodies must arrive once and in order. ps plays the
// peer across both sockets: it keeps the counts and the sent bytes that outlive a single
// ServerPeer.
TEST_F(Goscon, DroppedSessionResumesWithEveryBodyOnceAndInOrderBothWays) {
    constexpr size_t kDown = 65534, kDownFrame = kDown + 2;  // the largest body there is
    // Upstream frames carry four bytes in front of the body, downstream ones two.
    constexpr size_t kUp = 40000, kUpFrame = kUp + 4;
    // The losses follow from the counts. The second case lacks 196,608 - 161,072 = 35,536
    // downstream bytes, the third 120,012 - 70,004 = 50,008 upstream ones. The last lacks 65,535
    // downstream, which the peer can still send again.
    struct Case {
        const char* what;
        size_t downDelivered;  // of the first three downstream frames; the rest is lost in flight
        size_t upRead;         // of the first three upstream frames; the peer loses the rest
    } cases[] = {
        {"between frames", 3 * kDownFrame, 3 * kUpFrame},
        {"inside a 65,534-byte frame", 2 * kDownFrame + 30000, 3 * kUpFrame},
        {"with unacknowledged upstream bytes", 3 * kDownFrame, kUpFrame + 30000},
        {"all of the reuse buffer lost, and upstream too", 2 * kDownFrame + 1, 2 * kUpFrame + 1},
    };
    const auto down = Bodies(6, kDown, 'a');
    const auto up = Bodies(6, kUp, 'A');
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        events.clear();
        TcpConnect c;
        ConnectResults r, rr;
        auto peer = Open(c, r);
        ASSERT_TRUE(peer);
        ASSERT_EQ(c.state(), State::Connecting);
        GosconPeerSession ps;
        // Copied after Open, since the secret depends on the client's key and exists only once the
        // handshake was accepted.
        ps.keys = gs;

        // The third argument limits what reaches the socket; ps still remembers the whole stream,
        // so the rest can follow after the reconnect.
        ps.Send(*peer, Frames(down, 0, 3), k.downDelivered);
        for (size_t i = 0; i < 3; ++i) c.Send(up[i]);
        ASSERT_TRUE(ps.ReceiveUntil(*peer, k.upRead));
        // The link may drop only after the client has counted these bytes. Closing earlier could
        // lose some on the way, and recvnumber would not match the case.
        ASSERT_TRUE(PumpUntil([&] { return c.gosconRecvnumber() == k.downDelivered; }));
        peer->Close();  // the link drops
        ASSERT_TRUE(PumpUntil([&] { return Count("ConnectError") == 1; }));

        GosconServer::ReconnRequest request;
        auto peer2 = StartReconnect(c, rr, request);
        ASSERT_TRUE(peer2);
        EXPECT_EQ(request.recvnumber, k.downDelivered);  // every byte, the cut frame's too
        // Answer takes the client's count from the request and sends the downstream bytes beyond
        // it. The client in turn sends again what lies beyond the count in the peer's reply.
        ASSERT_EQ(ps.Answer(*peer2, request), 200);
        ASSERT_TRUE(PumpUntil([&] { return rr.calls.size() == 1; }));
        EXPECT_EQ(rr.calls[0].second, 1);
        EXPECT_EQ(c.state(), State::Connecting);

        ps.Send(*peer2, Frames(down, 3, 6));
        for (size_t i = 3; i < 6; ++i) c.Send(up[i]);
        // The count runs over both sockets: 6 times 40,004 is 240,024 bytes, whatever part of them
        // came through the first one.
        ASSERT_TRUE(ps.ReceiveUntil(*peer2, 6 * kUpFrame));
        EXPECT_TRUE(SameBodies(ps.bodies(), up));
        EXPECT_TRUE(SameBodies(Take(c, 6), down));
        EXPECT_TRUE(peer2->Silent(50ms));  // nothing sent twice upstream
        std::string extra;
        EXPECT_FALSE(c.DequeueMsg(extra));  // nor delivered twice downstream
        // Still the one from the dropped link; the resume added none.
        EXPECT_EQ(Count("ConnectError"), 1u);
        c.Dispose();
    }
}

TEST_F(Goscon, ResumeRefusedWhenThePeerNoLongerHoldsWhatWasLost) {
    TcpConnect c;
    ConnectResults r, rr;
    auto peer = Open(c, r);
    ASSERT_TRUE(peer);
    GosconPeerSession ps;
    ps.keys = gs;
    // Two full frames lost: more than the peer's reuse buffer.
    const auto down = Bodies(3, 65534, 'a');
    // One byte short of the first frame, so 131,073 of 196,608 bytes are lost and no body was ever
    // complete.
    ps.Send(*peer, Frames(down, 0, 3), 65536 - 1);
    ASSERT_TRUE(PumpUntil([&] { return c.gosconRecvnumber() == 65535; }));
    peer->Close();
    ASSERT_TRUE(PumpUntil([&] { return Count("ConnectError") == 1; }));
    GosconServer::ReconnRequest request;
    auto peer2 = StartReconnect(c, rr, request);
    ASSERT_TRUE(peer2);
    ASSERT_EQ(ps.Answer(*peer2, request), 406);
    ASSERT_TRUE(PumpUntil([&] { return rr.calls.size() == 1; }));
    EXPECT_EQ(rr.calls[0].second, 0);
    EXPECT_EQ(c.state(), State::NoStart);
    EXPECT_EQ(c.gosconReconnState(), TcpConnect::eGosconErrCode::Not_Acceptable);
    std::string body;
    EXPECT_FALSE(c.DequeueMsg(body));  // the cut frame is not passed on
}

TEST_F(Goscon, ResumeWithACountBeyondWhatWasSentIsRefused) {
    TcpConnect c;
    ConnectResults r, rr;
    auto peer = Open(c, r);
    ASSERT_TRUE(peer);
    // Five bytes of body and four in front of it make 9 upstream bytes, the highest count a peer
    // can truthfully report.
    c.Send("hello");
    ASSERT_TRUE(peer->ReadMessage());
    GosconServer::ReconnRequest request;
    auto peer2 = StartReconnect(c, rr, request);
    ASSERT_TRUE(peer2);
    peer2->Write(DownFrame("10\n200 OK"));  // only 9 bytes went up
    ASSERT_TRUE(PumpUntil([&] { return rr.calls.size() == 1; }));
    // The count outweighs the status: despite 200 OK the callback gets 0 and the code becomes
    // Not_Acceptable.
    EXPECT_EQ(rr.calls[0].second, 0);
    EXPECT_EQ(c.state(), State::NoStart);
    EXPECT_EQ(c.gosconReconnState(), TcpConnect::eGosconErrCode::Not_Acceptable);

    // A 200 without the count cannot say what to send again: a malformed reply.
    ConnectResults r3;
    GosconServer::ReconnRequest again;
    auto peer3 = StartReconnect(c, r3, again);
    ASSERT_TRUE(peer3);
    peer3->Write(DownFrame("many\n200 OK"));
    // One and not two, as the refusal above raised no event.
    ASSERT_TRUE(PumpUntil([&] { return Count("ConnectError") == 1; }));
    EXPECT_TRUE(r3.calls.empty());
    EXPECT_EQ(c.state(), State::NoStart);
}

TEST_F(Goscon, ResumeSurvivesAReconnectWhoseReplyWasCutOff) {
    TcpConnect c;
    ConnectResults r, rr;
    auto peer = Open(c, r);
    ASSERT_TRUE(peer);
    GosconPeerSession ps;
    ps.keys = gs;
    const auto down = Bodies(2, 65534, 'a');
    // The whole first frame and 1,000 bytes of the second, which leaves 64,536 to send again.
    const size_t delivered = 65536 + 1000;
    ps.Send(*peer, Frames(down, 0, 2), delivered);
    ASSERT_TRUE(PumpUntil([&] { return c.gosconRecvnumber() == delivered; }));
    peer->Close();
    ASSERT_TRUE(PumpUntil([&] { return Count("ConnectError") == 1; }));

    GosconServer::ReconnRequest request;
    auto peer2 = StartReconnect(c, rr, request);
    ASSERT_TRUE(peer2);
    peer2->Write(DownFrame("0\n200 OK").substr(0, 4));  // half a reply, then the link drops again
    // Gives the four bytes time to reach the client before the close.
    std::this_thread::sleep_for(50ms);
    peer2->Close();
    ASSERT_TRUE(PumpUntil([&] { return Count("ConnectError") == 2; }));

    auto peer3 = StartReconnect(c, rr, request);
    ASSERT_TRUE(peer3);
    EXPECT_EQ(request.recvnumber, delivered);  // the half reply is not stream
    ASSERT_EQ(ps.Answer(*peer3, request), 200);
    // The first body was complete before the first drop and stays queued through both reconnects.
    // The second is joined from pieces that came over two sockets.
    EXPECT_TRUE(SameBodies(Take(c, 2), down));
}
