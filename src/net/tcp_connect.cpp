/*
 * Carries length-prefixed messages between scripts and a server over TCP, with an optional goscon
 * handshake that lets a broken connection resume. ConnectServer starts two workers per session:
 * IoMain finishes the connect and receives, ProcessData cuts frames into msg_, and DequeueMsg
 * hands them out; Send queues frames in up_, written at once or by SendMain. state_ decides
 * whether a received frame is a handshake reply or a message. Reconnect opens a new socket and
 * exchanges byte counts, so both directions continue where they stopped. Errors close the session
 * through OnConnectionError.
 */
#include "net/tcp_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "boot/zorn_event_lua_helper.h"
#include "engine/log.h"
#include "engine/main_thread_queue.h"
#include "engine/platform/application.h"
#include "engine/thread.h"
#include "engine/type_registry.h"
#include "net/dh64.h"
#include "net/goscon_handshake.h"
#include "net/handshake_reply.h"
#include "net/socket_session.h"
#include "net/timed_action.h"

namespace {

// Shared by all connections, so the id passed to a callback tells them apart.
std::atomic<int> g_nextConnectionId{1};

// An absent setting falls back silently; zero, a negative number or a non-integer is logged and
// falls back too.
std::size_t ReceiveQueueLimit() {
    engine::Json v = engine::Application::Setting("TcpConnect.receiveQueueBytes");
    if (v.is_null()) return TcpConnect::kDefaultReceiveQueueBytes;
    if (v.is_number_integer() && v.get<long long>() > 0) return static_cast<std::size_t>(v.get<long long>());
    engine::Debug::LogError("TcpConnect: setting \"TcpConnect.receiveQueueBytes\" must be a positive integer; using " +
                            std::to_string(TcpConnect::kDefaultReceiveQueueBytes));
    return TcpConnect::kDefaultReceiveQueueBytes;
}

// Script callbacks must not be released off the main thread: the last copy goes there.
template <class D>
void ReleaseOnMain(D d) {
    // On the main thread d dies with this call. Elsewhere the empty task carries it over and is
    // what releases it.
    if (!d || engine::IsMainThread()) return;
    engine::MainThreadQueue::Post([d = std::move(d)] {});
}

}  // namespace

// ----- sockets

TcpConnect::TcpConnect()
    : id_(g_nextConnectionId.fetch_add(1)), life_(std::make_shared<TcpConnect*>(this)), weakLife_(life_) {}

// Order matters: life_ goes first, so tasks already posted find the connection gone when they lock
// their weak pointer. The sockets are then closed and their workers joined while the members those
// workers use still exist.
TcpConnect::~TcpConnect() {
    life_.reset();
    stopThread_ = true;
    StopLoop();
    CloseSockets();
}

// Returns a copy made under the lock, because workers read the name for their log lines while the
// main thread may set it.
std::string TcpConnect::name() const {
    std::lock_guard l(fieldsLock_);
    return name_;
}
void TcpConnect::set_name(std::string n) {
    std::lock_guard l(fieldsLock_);
    name_ = std::move(n);
}
std::string TcpConnect::serverip() const {
    std::lock_guard l(fieldsLock_);
    return serverip_;
}
int TcpConnect::serverport() const {
    std::lock_guard l(fieldsLock_);
    return serverport_;
}
std::string TcpConnect::gosconTarSerName() const {
    std::lock_guard l(fieldsLock_);
    return gosconTarSerName_;
}

void TcpConnect::LogError(const std::string& msg) const {
    std::string line = name() + " : " + msg;
    if (engine::IsMainThread()) {
        engine::Debug::LogError(line);
        return;
    }
    // Written by the main thread in its frame step, like the rest of the connection's news.
    engine::MainThreadQueue::Post([line = std::move(line)] { engine::Debug::LogError(line); });
}

TcpConnect::ConnectCallBack TcpConnect::DefaultConnectCallBack() {
    return ConnectCallBack([](int, int result) {
        ZornEventLuaHelper::DispatchEventToLua(result == 1 ? "ConnectSuccess" : "Connectfail", {});
    });
}

// On the main thread the callback runs before Report returns, so it may already have called back
// into this connection. From a worker it runs later, and the task holds the id rather than this,
// so it works even if the connection is gone by then.
void TcpConnect::Report(const ConnectCallBack& cb, int result) const {
    if (!cb) return;
    if (engine::IsMainThread()) {
        cb(id_, result);
        return;
    }
    engine::MainThreadQueue::Post([cb, id = id_, result] { cb(id, result); });
}

// After the swap cb holds the previous callback, which is released outside cbLock_.
void TcpConnect::SetConnectCB(ConnectCallBack cb) {
    {
        std::lock_guard l(cbLock_);
        std::swap(connectCB_, cb);
    }
    ReleaseOnMain(std::move(cb));
}

TcpConnect::ConnectCallBack TcpConnect::GetConnectCB() const {
    std::lock_guard l(cbLock_);
    return connectCB_;
}

void TcpConnect::SetHandshakeCB(ConnectCallBack cb) {
    {
        std::lock_guard l(cbLock_);
        std::swap(handshakeCB_, cb);
    }
    ReleaseOnMain(std::move(cb));
}

// The returned pointer keeps the session and its descriptors alive for the caller, even when
// CloseSockets takes it out of session_ meanwhile.
std::shared_ptr<TcpConnect::Session> TcpConnect::CurrentSession() const {
    std::lock_guard l(socketLock_);
    return session_;
}

// Returns once the workers run; the outcome of the connect comes later through connectCB. When the
// attempt cannot even start, connectCB gets 0 on the calling thread before this returns. The
// caller's state_ matters: Reconnecting, as set by Reconnect, keeps the old goscon stream, while
// other states start a new one.
void TcpConnect::ConnectServer(const std::string& _serverip, int _serverport, const std::string& serName,
                               ConnectCallBack connectCB) {
    if (!connectCB) connectCB = DefaultConnectCallBack();
    // The old workers are joined first: they read the fields set below.
    CloseSockets();
    {
        std::lock_guard l(fieldsLock_);
        gosconTarSerName_ = serName;
        serverip_ = _serverip;
        serverport_ = _serverport;
    }
    _isGoscon = !serName.empty();
    // When the held bytes belong to an unfinished handshake reply, they were already counted in
    // gosconRecvnumber_ and must come off again: 1000 stream bytes plus 5 reply bytes counted as
    // 1005 go back to 1000, the number the next reconnect reports.
    if (state_ == eConnectState::Reconnecting && _isGoscon) {
        // A resumed session: the peer continues the frame cut short where the count says it stopped.
        // Bytes of a handshake reply that never completed are not part of the stream.
        if (heldIsStream_)
            readbuffer_.SetAside();
        else
            gosconRecvnumber_ -= static_cast<std::uint32_t>(readbuffer_.DropHeld());
    } else {
        // A new stream: nothing of the old one continues on it, either way.
        readbuffer_.Clear();
        ResetUpstream();
    }
    // Bytes arriving on the new socket belong to a handshake until ProcessData decides otherwise,
    // so losing this socket early takes the DropHeld branch next time.
    heldIsStream_ = false;
    // Read once per connect, so a changed setting takes effect with the next one.
    queueLimit_ = ReceiveQueueLimit();

    auto s = std::make_shared<Session>();
    std::string failure;
    try {
        // Non-blocking for the connect, so this thread does not wait for the server and IoMain can
        // wait for the result and a close together.
        s->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (s->fd < 0) throw net::SocketError(errno);
        // TCP_NODELAY sends small frames at once instead of holding them back to be merged.
        int one = 1;
        ::setsockopt(s->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // One second: a send blocked on a slow peer returns with EAGAIN that often, which lets
        // WriteFrom notice a close.
        timeval sendTimeout{1, 0};
        ::setsockopt(s->fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
        s->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (s->wakeFd < 0) throw net::SocketError(errno);
        // Stored before the workers start, because OnConnectEnd reads it. The local copy stays for
        // the failure path below.
        SetConnectCB(connectCB);

        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // A literal address only: no name is ever looked up.
        if (::inet_pton(AF_INET, _serverip.c_str(), &addr.sin_addr) != 1)
            throw std::invalid_argument("An invalid IP address was specified: '" + _serverip + "'");
        // Checked before the cast, which would turn 65536 into port 0.
        if (_serverport < 0 || _serverport > 65535)
            throw std::out_of_range("port " + std::to_string(_serverport) + " is outside 0-65535");
        addr.sin_port = htons(static_cast<std::uint16_t>(_serverport));
        // EINPROGRESS is the normal answer here. An immediate success takes the same way, since
        // IoMain's poll then finds the socket writable at once.
        if (::connect(s->fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS)
            throw net::SocketError(errno);
        {
            // Published before the workers start: they compare their own session with session_ and
            // stop receiving when the two differ.
            std::lock_guard l(socketLock_);
            session_ = s;
        }
        // Each thread holds its own reference to s but only a raw this, so the workers must be
        // joined before the connection is destroyed.
        s->io = std::thread(&TcpConnect::IoMain, this, s);
        s->sender = std::thread(&TcpConnect::SendMain, this, s);
        return;
    } catch (const net::SocketError& e) {
        failure = net::SocketErrorName(e.code);
    } catch (const std::exception& e) {
        failure = engine::ExceptionText(e);
    }
    // Starting a thread can fail after session_ was set or after the first worker began, so the
    // session is withdrawn, closed and joined. connectCB is called last, when nothing of the
    // attempt is left, so it may start another one.
    state_ = eConnectState::NoStart;
    LogError("ConnectServer Error" + failure);
    {
        std::lock_guard l(socketLock_);
        if (session_ == s) session_.reset();
    }
    s->BeginClose();
    s->Join();
    SetConnectCB(nullptr);
    connectCB(id_, 0);
}

// Life of the I/O worker: wait for the connect, report it through OnConnectEnd, then receive on
// request until the session closes. It leaves when closing is set; errors do not end it directly
// but close the session, and the next test of closing does.
void TcpConnect::IoMain(std::shared_ptr<Session> s) {
    s->ServeOnThisThread();
    int err = 0;
    pollfd fds[2] = {{s->fd, POLLOUT, 0}, {s->wakeFd, POLLIN, 0}};
    for (;;) {
        // Waits without a time-out for the socket or for wakeFd. closing is tested before the
        // result is looked at, because BeginClose wakes both descriptors.
        int r = ::poll(fds, 2, -1);
        if (s->closing) return;
        if (r < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        // An error or hang-up event ends the wait as well; SO_ERROR below tells success (0) from
        // failure.
        if (fds[0].revents) break;
    }
    if (err == 0) {
        socklen_t len = sizeof err;
        if (::getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    }
    if (err == 0) {
        // Blocking from here on: the receive and the sender wait in the kernel, and a shutdown wakes them.
        int flags = ::fcntl(s->fd, F_GETFL);
        ::fcntl(s->fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    // After a failed connect no receive is requested, so this worker then sits in the wait below
    // until the session is closed.
    OnConnectEnd(s, err);

    // After a receive that asks for the next one the worker reads on at once; otherwise it waits to
    // be asked (the first receive, a handshake).
    bool readOn = false;
    for (;;) {
        {
            std::unique_lock l(s->lock);
            if (!readOn) s->cv.wait(l, [&] { return s->recvRequested || s->closing; });
            if (s->closing) return;
            // A flag, not a counter: two requests before a receive lead to one receive.
            s->recvRequested = false;
            // Too much waits for the scripts: leave the bytes with TCP, which slows the server down.
            // A handshake reply is always read.
            if (state_ == eConnectState::Connecting && queuedBytes_ >= queueLimit_) {
                // Pauses at the limit and goes on below it: with a limit of 1000, a charge of 1000
                // waits and 999 reads. DequeueMsg gives the wake-up.
                s->cv.wait(l, [&] { return s->closing || queuedBytes_ < queueLimit_; });
                if (s->closing) return;
            }
        }
        readbuffer_.Compact();
        // With no room left, recv would be asked for 0 bytes and return 0, which OnReceived would
        // take for the server closing. After the error the session is closing, so the next round
        // returns.
        if (readbuffer_.Free() == 0) {
            LogError("接收缓冲区已满");
            OnConnectionError(ErrorType::Receive);
            continue;
        }
        ssize_t n;
        do {
            n = ::recv(s->fd, readbuffer_.WritePtr(), readbuffer_.Free(), 0);
        } while (n < 0 && errno == EINTR);
        // errno is saved at once, before a later call can overwrite it.
        int recvErr = n < 0 ? errno : 0;
        // Cleared before the call, so an exception cannot leave the worker reading on.
        readOn = false;
        try {
            readOn = OnReceived(s, static_cast<long>(n), recvErr);
        } catch (...) {
            LogError("EndReceive Error:" + engine::ExceptionText(std::current_exception()));
            OnConnectionError(ErrorType::Receive);
        }
    }
}

namespace {
// Bounds the copy a sender makes while it holds upLock_.
constexpr size_t kWriteChunk = 256 * 1024;
}  // namespace

// Life of the sender: copy a chunk under upLock_, write it without the lock so Send is not held up
// by a slow peer, then record under the lock how far it got. up_ belongs to the connection, not
// the session, so what this socket leaves unwritten stays for a resumed one.
void TcpConnect::SendMain(std::shared_ptr<Session> s) {
    s->ServeOnThisThread();
    std::string chunk;
    for (;;) {
        std::uint64_t from;
        {
            std::unique_lock l(upLock_);
            // streamOpen keeps queued frames behind the handshake. upWriting_ keeps a second
            // writer out, be it QueueSend or the sender of another session, since two writers
            // would take the same bytes.
            upCv_.wait(l, [&] { return s->closing || (s->streamOpen && !upWriting_ && !up_.AllWritten()); });
            if (s->closing) return;
            upWriting_ = true;
            // Remembers where the chunk began. If a resume or reset has moved the write position
            // by the time the write ends, the bytes sent here no longer count from it and are not
            // added.
            from = up_.written();
            chunk = up_.NextChunk(kWriteChunk);
        }
        size_t sent = 0;
        int err = net::WriteFrom(s->fd, chunk.data(), chunk.size(), sent, s->closing);
        {
            std::lock_guard l(upLock_);
            upWriting_ = false;
            // What the kernel took counts even when the socket then failed: the peer's count may
            // include it.
            if (up_.written() == from) AdvanceUpstream(sent, s->fd);
        }
        // Another session's sender may be waiting for upWriting_ to clear.
        upCv_.notify_all();
        if (s->closing) return;
        try {
            // On an error this closes the session, so the loop ends at its next test of closing.
            OnSendDone(s, err == 0, sent, err);
        } catch (...) {
            LogError("OnSendDone 异常信息：" + engine::ExceptionText(std::current_exception()));
            OnConnectionError(ErrorType::Send);
        }
    }
}

// Callers hold upLock_.
void TcpConnect::AdvanceUpstream(std::size_t n, int fd) {
    up_.Advance(n, [fd] { return net::UnsentBytes(fd); });
}

void TcpConnect::ResetUpstream() {
    std::lock_guard l(upLock_);
    // A fresh buffer also drops frames not yet written and restarts the offsets at 0, as a new
    // stream needs.
    up_ = net::ResumeBuffer{};
}

// On false the buffer is unchanged.
bool TcpConnect::ResumeUpstream(std::uint32_t peerReceived) {
    std::lock_guard l(upLock_);
    return up_.Resume(peerReceived);
}

// streamOpen is changed under upLock_, the lock the sender tests it under; otherwise the sender
// could test it, miss the notify and sleep on with frames waiting.
void TcpConnect::OpenStream() {
    auto s = CurrentSession();
    if (!s) return;
    {
        std::lock_guard l(upLock_);
        s->streamOpen = true;
    }
    upCv_.notify_all();
}

// Counts bytes queued since the stream began, not the backlog. The backlog is the difference from
// upstreamWritten: 500 queued and 300 written leave 200.
std::uint64_t TcpConnect::upstreamQueued() const {
    std::lock_guard l(upLock_);
    return up_.end();
}

std::uint64_t TcpConnect::upstreamWritten() const {
    std::lock_guard l(upLock_);
    return up_.written();
}

// Runs on the I/O worker when the connect is decided. A plain connection is ready at once and
// reports 1. A new goscon connection starts its handshake here and reports when the reply arrives;
// a resumed one reports 1 to Reconnect's continuation, which sends the handshake.
void TcpConnect::OnConnectEnd(const std::shared_ptr<Session>& s, int err) {
    if (s->closing) return;  // closed by us while connecting
    ConnectCallBack cb = GetConnectCB();
    try {
        if (err != 0) {
            state_ = eConnectState::NoStart;
            LogError("OnConnectEnd SocketException:\n" + std::string(net::SocketErrorName(err)) + "|" + std::to_string(err) + "|" +
                    std::strerror(err));
            Report(cb, 0);
        } else {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            // The peer may have gone between the connect and this point; getpeername then fails
            // and the attempt counts as failed.
            if (::getpeername(s->fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
                Report(cb, 0);
            } else {
                s->connected = true;
                if (_isGoscon && state_ == eConnectState::Reconnecting) {
                    Report(cb, 1);  // the reconnect continues on the main thread
                } else if (_isGoscon) {
                    NewHandShake(cb);
                } else {
                    // Set before RequestReceive, which ignores requests outside HandShake and
                    // Connecting.
                    state_ = eConnectState::Connecting;
                    OpenStream();
                    RequestReceive(s.get());
                    if (cb)
                        Report(cb, 1);
                    else
                        LogError("连接回调为空");
                }
            }
        }
    } catch (const std::exception& e) {
        state_ = eConnectState::NoStart;
        LogError("OnConnectEnd Error:" + engine::ExceptionText(e));
        Report(cb, 0);
    }
    {
        std::lock_guard l(cbLock_);
        // Only the attempt that just ended; a newer ConnectServer may have stored its own already.
        if (connectCB_ == cb) connectCB_ = nullptr;
    }
    // The attempt may have been replaced meanwhile, which would make this the last copy.
    ReleaseOnMain(std::move(cb));
}

// Returns the session a receive may run on, or null. A wrong state or a replaced session ends
// quietly; a current session that is no longer usable is reported as a connection error, which
// closes it. Null for from means the caller is not a worker and accepts the current session.
std::shared_ptr<TcpConnect::Session> TcpConnect::ReceivingSession(const Session* from) {
    auto st = state_.load();
    if (st != eConnectState::HandShake && st != eConnectState::Connecting) return nullptr;
    auto s = CurrentSession();
    if (from && s.get() != from) return nullptr;  // this worker's socket was replaced: its receives end here
    if (!s || !s->connected || s->closing) {
        OnConnectionError(ErrorType::Other);
        return nullptr;
    }
    return s;
}

void TcpConnect::RequestReceive(const Session* from) {
    auto s = ReceivingSession(from);
    if (!s) return;
    try {
        {
            std::lock_guard l(s->lock);
            // Set under the lock of the worker's wait, so the request cannot fall between its test
            // and its sleep.
            s->recvRequested = true;
        }
        s->cv.notify_all();
    } catch (const std::exception& e) {
        LogError(std::string("异常信息  接收失败：") + e.what());
        OnConnectionError(ErrorType::Receive);
    }
}

// Handles one receive and returns whether the worker should read on at once. The first tests drop
// results of a session that was closed, replaced or left idle while recv was blocked, so a late
// result cannot disturb a newer connection.
bool TcpConnect::OnReceived(const std::shared_ptr<Session>& s, long n, int err) {
    if (s->closing) return false;  // our own close woke the receive
    auto st = state_.load();
    if (st != eConnectState::HandShake && st != eConnectState::Connecting) return false;
    if (CurrentSession() != s) return false;
    if (!s->connected || n < 0) {
        OnConnectionError(ErrorType::Receive);
        return false;
    }
    recBytesCount_ = static_cast<int>(n);
    // Wraps modulo 2^32, as the count in the reconnect handshake does. It is added before
    // ProcessData, which takes the bytes of a handshake reply off again.
    gosconRecvnumber_ += static_cast<std::uint32_t>(n);
    if (n == 0) {
        // recv returns 0 when the peer has ended its side of the stream.
        OnConnectionError(ErrorType::ServerClose);
        return false;
    }
    readbuffer_.Commit(static_cast<size_t>(n));
    try {
        ProcessData();
    } catch (const std::exception& e) {
        LogError("处理服务器消息失败:" + engine::ExceptionText(e));
        OnConnectionError(ErrorType::Receive);
        return false;
    }
    // Asked again because ProcessData may have closed the session or changed the state. A refused
    // reconnect, for example, leaves NoStart, and the worker goes back to waiting.
    return ReceivingSession(s.get()) != nullptr;
}

// One receive can bring several frames or part of one, so this cuts until the buffer needs more
// bytes; the rest stays for the next receive.
void TcpConnect::ProcessData() {
    for (;;) {
        std::string_view body;
        auto r = readbuffer_.Next(body);
        if (r == net::FrameCutter::Result::NeedMore) {
            break;
        }
        if (r == net::FrameCutter::Result::TooLong) {
            LogError("包体长度超过上限");
            OnConnectionError(ErrorType::Receive);
            return;
        }
        msgLength_ = static_cast<int>(body.size());
        // body points into readbuffer_, so it is copied before Consume gives those bytes up.
        std::string copy(body);
        readbuffer_.Consume(copy.size());
        // Tested anew for each frame: the handshake reply changes the state, so a message that
        // arrived in the same receive right behind it is queued as a message.
        if (state_ == eConnectState::HandShake) {
            // The reply is not part of the stream the reconnect count measures.
            gosconRecvnumber_ -= static_cast<std::uint32_t>(copy.size() + net::FrameCutter::HEADLEN);
            // Read beforehand, because HandShakeCallback clears the flag.
            bool reconn = isReconn_;
            try {
                HandShakeCallback(copy);
            } catch (...) {
                if (reconn) readbuffer_.Clear();  // the session cannot resume: its bytes mean nothing
                throw;
            }
            if (reconn) {
                // Resumed: the frame cut short continues with what the peer sends again.
                if (state_ == eConnectState::Connecting)
                    readbuffer_.Restore();
                else
                    readbuffer_.Clear();
            }
        } else {
            // Charged before the message can be dequeued; the other way round DequeueMsg could
            // subtract first and wrap the unsigned count. The overhead makes many tiny or empty
            // messages count as well.
            queuedBytes_ += copy.size() + kQueuedMessageOverhead;
            std::lock_guard l(msgLock_);
            msg_.push_back(std::move(copy));
        }
        if (readbuffer_.Count() == 0) break;
    }
    // Tells ConnectServer what a cut-off remainder is: part of a message to be continued, or of a
    // handshake reply to be dropped.
    heldIsStream_ = state_ != eConnectState::HandShake;
    readbuffer_.Compact();
    buffCount_ = static_cast<int>(readbuffer_.Count());
}

// Takes the oldest message, or clears data and returns false when none waits.
bool TcpConnect::DequeueMsg(std::string& data) {
    {
        std::lock_guard l(msgLock_);
        if (msg_.empty()) {
            data.clear();
            return false;
        }
        data = std::move(msg_.front());
        msg_.pop_front();
    }
    std::size_t limit = queueLimit_;
    // Must equal what ProcessData added for the message, or the count drifts and the pause comes
    // at the wrong fill level.
    const std::size_t charged = data.size() + kQueuedMessageOverhead;
    std::size_t before = queuedBytes_.fetch_sub(charged);
    // Wakes the worker only when this call crosses the limit: with 1000, going from 1010 to 980
    // does, going on from 980 does not.
    if (before >= limit && before - charged < limit) {
        // The receive paused on a full queue may go on.
        if (auto s = CurrentSession()) {
            { std::lock_guard l(s->lock); }
            // The lock was taken and released just before, so the worker has either seen the lower
            // count or is already waiting, and this wake is not lost.
            s->cv.notify_all();
        }
    }
    return true;
}

// Puts the body length in front as 4 bytes, highest first: a 300-byte body starts with 00 00 01
// 2C. Handshake frames use 2 bytes and are built elsewhere.
std::string TcpConnect::_EncodeBytes(const std::string& body) {
    std::string frame;
    frame.reserve(body.size() + 4);
    auto n = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((n >> shift) & 0xFF));
    frame += body;
    return frame;
}

std::string TcpConnect::EncodeHandShake(const std::string& text) { return net::goscon::EncodeHandShake(text); }

// Outside Connecting the message is dropped, not kept for later, so nothing sent during a
// handshake or a reconnect reaches the queue.
void TcpConnect::Send(const std::string& bytes) {
    if (state_ != eConnectState::Connecting) return;
    QueueSend(_EncodeBytes(bytes));
}

void TcpConnect::Send(std::nullptr_t) { LogError("要发送的bytes为空"); }

void TcpConnect::QueueSend(std::string frame) {
    auto s = CurrentSession();
    if (!s || !s->connected || s->closing) {
        OnConnectionError(ErrorType::Other);
        return;
    }
    try {
        std::unique_lock l(upLock_);
        // Writing here is allowed only when it keeps the order: everything earlier has gone out,
        // no sender is in the middle of a chunk and the handshake is over. WriteNow does not wait,
        // so holding upLock_ across it is short.
        bool idle = up_.AllWritten() && !upWriting_ && s->streamOpen && !s->closing;
        up_.Push(std::move(frame));
        if (idle) {
            // Nothing in flight: write here without waking the sender, as far as the socket takes it.
            const std::string& f = up_.Last();
            size_t sent = 0;
            int err = net::WriteNow(s->fd, f.data(), f.size(), sent);
            // May trim old frames, but f stays valid: the newest kResendKeep bytes are kept, and f
            // is the last frame.
            AdvanceUpstream(sent, s->fd);
            if (sent == f.size() || (err != EAGAIN && err != EWOULDBLOCK)) {
                // Unlocked first, because on an error OnSendDone leads to CloseSockets, which
                // takes upLock_ itself.
                l.unlock();
                OnSendDone(s, err == 0, sent, err);
                return;
            }
        }
        l.unlock();
        upCv_.notify_all();  // the sender writes the rest as the socket allows
    } catch (const std::exception& e) {
        LogError(std::string("QueueSend 异常信息：") + e.what());
        OnConnectionError(ErrorType::Send);
    }
}

// Writes past up_, since handshake bytes are not part of the stream the peers count. It cannot mix
// with a stream frame on this socket, because its streamOpen is still false. The call may block
// while the socket is full.
void TcpConnect::SendHandShakeFrame(const std::string& frame) {
    auto s = CurrentSession();
    if (!s || !s->connected || s->closing) {
        OnConnectionError(ErrorType::Other);
        return;
    }
    size_t sent = 0;
    int err = net::WriteFrom(s->fd, frame.data(), frame.size(), sent, s->closing);
    OnSendDone(s, err == 0, sent, err);
}

void TcpConnect::OnSendDone(const std::shared_ptr<Session>& s, bool ok, std::size_t sent, int err) {
    // Skipping the error here keeps a deliberate close from being announced as a broken
    // connection.
    if (s->closing) return;  // the frame was cut off by our own close
    if (!s->connected) {
        OnConnectionError(ErrorType::Send);
        return;
    }
    if (ok) {
        return;
    }
    LogError(std::string("OnSendDone 异常信息：") + std::strerror(err));
    OnConnectionError(ErrorType::Send);
}

void TcpConnect::OnConnectionError(ErrorType type) {
    // Indexed by ErrorType, so the texts must follow the order of the enum.
    static const char* const kTexts[] = {"发送异常", "接收异常", "服务器关闭连接", "未知情况"};
    LogError(kTexts[static_cast<int>(type)]);
    isError_ = true;
    // Closed before the event goes out: a script that reconnects on hearing it must not have its
    // new attempt marked idle by this worker's late close.
    Dispose();
    ZornEventLuaHelper::DispatchEventToLua("ConnectError", {});
}

// Ends the connection but keeps what a goscon resume needs: the id, the secret, the received count
// and up_ stay, so Reconnect works afterwards. The state goes first, so a worker still handling
// data sees it and stops asking for more.
void TcpConnect::Dispose() {
    state_ = eConnectState::NoStart;
    SetConnectCB(nullptr);
    CloseSockets();
    StopThread();
}

// Closes the current session and those retired earlier, and waits for their workers, except for a
// session whose own worker is the caller. That one is told to end and is joined later on the main
// thread.
void TcpConnect::CloseSockets() {
    std::vector<std::shared_ptr<Session>> taken;
    std::shared_ptr<Session> own;
    {
        std::lock_guard l(socketLock_);
        // A worker closing its own socket cannot wait for itself. Its socket moves to retired_ in this
        // same step, so a main thread closing or destroying the connection meanwhile still finds it
        // and waits for that worker.
        std::vector<std::shared_ptr<Session>> keep;
        auto sort = [&](std::shared_ptr<Session> s) {
            if (s->OwnsThisThread()) {
                own = s;
                keep.push_back(std::move(s));
            } else {
                taken.push_back(std::move(s));
            }
        };
        if (session_) sort(std::move(session_));
        session_.reset();
        // Retired sessions are sorted again, since a call from another thread can now wait for the
        // worker that could not wait for itself.
        for (auto& r : retired_) sort(std::move(r));
        retired_ = std::move(keep);
    }
    if (own) own->BeginClose();
    for (auto& s : taken) s->BeginClose();
    { std::lock_guard l(upLock_); }  // a sender between its check and its wait sees `closing` or is woken
    upCv_.notify_all();
    // Joined without socketLock_, because a worker on its way out may still need it in
    // CurrentSession.
    for (auto& s : taken) s->Join();
    taken.clear();  // descriptors close here, after their workers ended
    if (own) {
        // Posted with the weak pointer: if the connection is destroyed first, its destructor has
        // already waited for the retired session and the task does nothing.
        engine::MainThreadQueue::Post([life = weakLife_] {
            if (auto self = life.lock()) (*self)->ReapRetired();
        });
    }
}

// Runs on the main thread, which is none of the workers, so it can join them. A CloseSockets call
// in between may have emptied retired_, and then there is nothing to do.
void TcpConnect::ReapRetired() {
    std::vector<std::shared_ptr<Session>> taken;
    {
        std::lock_guard l(socketLock_);
        taken.swap(retired_);
    }
    for (auto& s : taken) s->BeginClose();
    { std::lock_guard l(upLock_); }
    upCv_.notify_all();
    for (auto& s : taken) s->Join();
}

// Connects again to the stored address and service. For goscon, cb receives the handshake's
// result; a plain connection's success and a failed connect are announced as Lua events. A call
// while a reconnect is under way is ignored.
void TcpConnect::Reconnect(ConnectCallBack cb) {
    if (!cb) cb = DefaultConnectCallBack();
    if (state_ == eConnectState::Reconnecting) return;
    state_ = eConnectState::Reconnecting;
    gosconReconnState_ = static_cast<int>(eGosconErrCode::OK);
    // The continuation may run after the connection was destroyed, so it holds a weak pointer and
    // not this.
    std::weak_ptr<TcpConnect*> life = weakLife_;
    // Runs on the main thread (posted by the worker, or at once when the connect cannot start).
    ConnectCallBack continuation([life, cb](int, int result) {
        auto self = life.lock();
        if (!self) return;
        TcpConnect& t = **self;
        if (result == 1) {
            if (t._isGoscon) {
                // Leaves Reconnecting before the handshake goes out, so the reply is read as a
                // handshake frame.
                t.state_ = eConnectState::HandShake;
                t.ReconnHandShake(cb);
            } else {
                t.state_ = eConnectState::Connecting;
                ZornEventLuaHelper::DispatchEventToLua("ConnectSuccess", {});
            }
        } else {
            ZornEventLuaHelper::DispatchEventToLua("Connectfail", {});
            t.state_ = eConnectState::NoStart;
        }
    });
    // state_ is already Reconnecting, which makes ConnectServer keep the unfinished frame and the
    // upstream.
    ConnectServer(serverip(), serverport(), gosconTarSerName(), std::move(continuation));
}

// ----- goscon handshakes

void TcpConnect::NewHandShake(ConnectCallBack cb) {
    if (!_isGoscon) {
        Report(cb, 1);
        ReleaseOnMain(std::move(cb));
        return;
    }
    // Both directions start from 0 together, since a later resume compares these counts with the
    // peer's.
    gosconRecvnumber_ = 0;
    ResetUpstream();
    SetHandshakeCB(std::move(cb));
    std::uint64_t priKey = DH64::dh64::PrivateKey();
    // Kept until the reply brings the server's key; HandShakeCallback needs both for the secret.
    dh64PriKey_ = priKey;
    HandShake(net::goscon::EncodeHandShake(net::goscon::NewHandShakeText(DH64::dh64::Publickey(priKey), gosconTarSerName())));
}

void TcpConnect::ReconnHandShake(ConnectCallBack cb) {
    if (!_isGoscon) {
        if (cb) Report(cb, 1);
        ReleaseOnMain(std::move(cb));
        return;
    }
    SetHandshakeCB(std::move(cb));
    // The callback and this flag must be in place before the frame goes out: this runs on the main
    // thread, and the I/O worker may handle the reply at once.
    isReconn_ = true;
    // Each attempt sends a higher index than the one before, whether or not that one succeeded.
    int index = ++gosconIndex_;
    HandShake(net::goscon::EncodeHandShake(
        net::goscon::ReconnHandShakeText(gosconId_.load(), index, gosconRecvnumber_.load(), gosconSecret_.load())));
}

void TcpConnect::HandShake(std::string frame) {
    // Set first, because the receive request is ignored in other states. The receive is requested
    // before the write, and the session argument is null when the main thread calls.
    state_ = eConnectState::HandShake;
    RequestReceive(Session::Current());
    SendHandShakeFrame(frame);
}

// Handles the reply of either handshake on the I/O worker and reports 1 or 0 to the stored
// callback. A reply that cannot be parsed throws instead; OnReceived catches that and closes the
// connection.
void TcpConnect::HandShakeCallback(const std::string& body) {
    bool reconn = isReconn_;
    int result = 0;
    if (reconn) {
        // Assumes failure until the reply proves otherwise, so a refusal or an exception leaves no
        // session marked as running.
        state_ = eConnectState::NoStart;
        isReconn_ = false;
        auto reply = net::goscon::ParseReconnReply(body);
        if (reply.status) {
            gosconReconnState_ = *reply.status;
            if (*reply.status == static_cast<int>(eGosconErrCode::OK)) {
                // The first line says how much of the upstream arrived; the rest goes out again.
                if (!reply.received) throw std::runtime_error("reconnect reply without the peer's byte count");
                // The write position moves back before the state and the stream open up; otherwise
                // the sender could continue from the old position and leave a gap. If the peer
                // counted 900 of 1000 written bytes, the last 100 go out again first.
                if (ResumeUpstream(*reply.received)) {
                    state_ = eConnectState::Connecting;
                    OpenStream();
                    result = 1;
                } else {
                    LogError("重连失败：服务器缺少的上行数据已不在缓存中 (" + std::to_string(*reply.received) + ")");
                    // The server agreed, but this side lacks the bytes, so scripts see the same
                    // code as for a refusal and result stays 0.
                    gosconReconnState_ = static_cast<int>(eGosconErrCode::Not_Acceptable);
                }
            }
        } else {
            // Not a status: the connection was not resumed.
            engine::Debug::LogWarning(std::string(reply.statusLine));
        }
    } else {
        auto reply = net::goscon::ParseNewReply(body);
        gosconId_ = reply.id;
        if (reply.id != 0) {
            // The secret is stored before the stream opens, ready for the first reconnect.
            gosconSecret_ = DH64::dh64::Secret(dh64PriKey_, reply.serverKey);
            state_ = eConnectState::Connecting;
            OpenStream();
            result = 1;
        }
    }
    ConnectCallBack cb;
    {
        // Copied under the lock and called outside it, so the callback may set another one.
        std::lock_guard l(cbLock_);
        cb = handshakeCB_;
    }
    Report(cb, result);
    ReleaseOnMain(std::move(cb));
}

// ----- timed action

void TcpConnect::StartThread(int interval, ThreadCallBack func) {
    // A bad interval or an empty function is ignored, and a loop already running goes on.
    if (interval <= 0 || !func) return;
    StopLoop();  // never two loops on one connection
    stopThread_ = false;
    std::weak_ptr<TcpConnect*> life = weakLife_;
    // Hands the action to the main thread, where an exception is logged and not passed on to the
    // queue. The weak pointer only picks the log: with the connection's name while it lives,
    // without it afterwards.
    auto post = [life](std::shared_ptr<net::TimedAction::Action> fn) {
        engine::MainThreadQueue::Post([fn = std::move(fn), life] {
            try {
                (*fn)();
            } catch (...) {
                std::string text = engine::ExceptionText(std::current_exception());
                if (auto self = life.lock())
                    (*self)->LogError(text);
                else
                    engine::Debug::LogError(text);
            }
        });
    };
    // The action is shared, so one already posted keeps it alive after the loop was stopped.
    auto loop = std::make_unique<net::TimedAction>(interval, std::make_shared<net::TimedAction::Action>(std::move(func)),
                                                    std::move(post));
    std::lock_guard l(timerLock_);
    timer_ = std::move(loop);
}

void TcpConnect::StopThread() {
    stopThread_ = true;
    StopLoop();
}

void TcpConnect::StopLoop() {
    std::unique_ptr<net::TimedAction> loop;
    {
        std::lock_guard l(timerLock_);
        // Taken out under the lock and stopped outside it; of two callers at once, one gets the
        // loop and the other finds none.
        loop = std::move(timer_);
    }
    if (!loop) return;
    ReleaseOnMain(loop->Stop());
}

// ----- registration

ENGINE_REGISTER_TYPE(TcpConnect, "TcpConnect") {
    type.Constructor<>()
        .Method("ConnectServer", &TcpConnect::ConnectServer)
        .Method("Reconnect", &TcpConnect::Reconnect)
        .Method("Send",
                [](TcpConnect* self, const engine::Variant& bytes) {
                    // Accepts text or a boxed byte vector; other values, nil included, reach the
                    // overload that logs and sends nothing.
                    if (auto* text = std::get_if<std::string>(&bytes)) return self->Send(*text);
                    if (auto* boxed = std::get_if<std::any>(&bytes))
                        if (auto* raw = std::any_cast<std::vector<std::uint8_t>>(boxed))
                            return self->Send(std::string(raw->begin(), raw->end()));
                    self->Send(nullptr);
                })
        // An empty queue gives false and nil, not an empty body.
        .Method("DequeueMsg",
                [](TcpConnect* self, std::optional<std::string>& data) {
                    std::string body;
                    bool ok = self->DequeueMsg(body);
                    if (ok)
                        data = std::move(body);
                    else
                        data.reset();
                    return ok;
                })
        .Method("StartThread", &TcpConnect::StartThread)
        .Method("StopThread", &TcpConnect::StopThread)
        .Method("Dispose", &TcpConnect::Dispose)
        .Property("IsGoscon", &TcpConnect::IsGoscon)
        .Property("isError", &TcpConnect::isError, &TcpConnect::set_isError)
        .Property("name", &TcpConnect::name, &TcpConnect::set_name)
        .Property("state", &TcpConnect::state)
        .Property("gosconReconnState", &TcpConnect::gosconReconnState)
        .Property("_isGoscon", &TcpConnect::IsGoscon)
        .Property("isReconn", &TcpConnect::isReconn)
        .Property("buffCount", &TcpConnect::buffCount)
        .Property("msgLength", &TcpConnect::msgLength)
        .Property("recBytesCount", &TcpConnect::recBytesCount)
        .Property("serverip", &TcpConnect::serverip)
        .Property("serverport", &TcpConnect::serverport)
        .Property("gosconId", &TcpConnect::gosconId)
        .Property("gosconIndex", &TcpConnect::gosconIndex)
        .Property("gosconRecvnumber", &TcpConnect::gosconRecvnumber)
        .Property("dh64PriKey", &TcpConnect::dh64PriKey)
        .Property("gosconSecret", &TcpConnect::gosconSecret)
        .Property("gosconTarSerName", &TcpConnect::gosconTarSerName)
        .Property("stopThread", &TcpConnect::stopThread)
        .StaticProperty("BUFF_SIZE", [] { return TcpConnect::BUFF_SIZE; })
        .StaticProperty("HEADLEN", [] { return TcpConnect::HEADLEN; })
        .StaticField("endshake", &TcpConnect::endshake);
}

// Scripts address the values by these strings, "Connnecting" included, so a changed spelling
// breaks the scripts that use it.
ENGINE_REGISTER_ENUM(TcpConnect::eConnectState, "TcpConnect.eConnectState") {
    type.Value("NoStart", TcpConnect::eConnectState::NoStart)
        .Value("HandShake", TcpConnect::eConnectState::HandShake)
        .Value("Connnecting", TcpConnect::eConnectState::Connecting)
        .Value("Reconnecting", TcpConnect::eConnectState::Reconnecting);
}

// gosconReconnState holds the number from the server's status line, which may be one without a
// name here.
ENGINE_REGISTER_ENUM(TcpConnect::eGosconErrCode, "TcpConnect.eGosconErrCode") {
    type.Value("OK", TcpConnect::eGosconErrCode::OK)
        .Value("Unauthorized", TcpConnect::eGosconErrCode::Unauthorized)
        .Value("Index_Expired", TcpConnect::eGosconErrCode::Index_Expired)
        .Value("User_Not_Found", TcpConnect::eGosconErrCode::User_Not_Found)
        .Value("Not_Acceptable", TcpConnect::eGosconErrCode::Not_Acceptable);
}

// Script names may differ from the C++ ones, as "Recive" does from Receive.
ENGINE_REGISTER_ENUM(TcpConnect::ErrorType, "TcpConnect.ErrorType") {
    type.Value("Send", TcpConnect::ErrorType::Send)
        .Value("Recive", TcpConnect::ErrorType::Receive)
        .Value("ServerClose", TcpConnect::ErrorType::ServerClose)
        .Value("Other", TcpConnect::ErrorType::Other);
}
