// The TCP client through which the scripts talk to the game server. Lua connects it to a literal
// IPv4 address, sends framed messages (4-byte big-endian length), polls received bodies once per
// frame (2-byte big-endian length downstream) and hears results through callbacks and relay events.
// With a target service name the connection first speaks the goscon handshakes.
//
// Sends are queued on the connection and written as the socket takes them: a slow peer only delays
// them. Received bodies wait for the scripts; past the setting "TcpConnect.receiveQueueBytes" of
// undelivered bytes the connection reads nothing more until the scripts take some, so TCP slows the
// server down and nothing is dropped. A goscon session resumed by a reconnect continues both
// streams where the peer's counts say they stopped.
//
// Threads: every public call is made on the main thread. Each socket (net/socket_session.h) has an
// I/O worker (connect, then receive and frame cutting) and a sender that writes what the socket did
// not take at once (one write in flight, frames whole and in order); a timed action has a timer
// thread (net/timed_action.h). Workers reach the main thread only through engine::MainThreadQueue
// (callbacks, error lines, timed runs) and ZornEventLuaHelper::DispatchEventToLua (events); script
// callbacks are called, copied for the last time and released on the main thread. Error lines go to
// the engine console.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/frame_cutter.h"
#include "net/resume_buffer.h"
#include "services/delegate.h"

namespace net {
struct SocketSession;
class TimedAction;
}  // namespace net

class TcpConnect {
public:
    enum class eConnectState : int { NoStart = 0, HandShake = 1, Connecting = 2, Reconnecting = 3 };
    enum class eGosconErrCode : int {
        OK = 200,
        Unauthorized = 401,
        Index_Expired = 403,
        User_Not_Found = 404,
        Not_Acceptable = 406,
    };
    enum class ErrorType : int { Send = 0, Receive = 1, ServerClose = 2, Other = 3 };

    static constexpr int BUFF_SIZE = static_cast<int>(net::FrameCutter::BUFF_SIZE);
    static constexpr int HEADLEN = static_cast<int>(net::FrameCutter::HEADLEN);
    // Undelivered body bytes past which receiving pauses, unless the setting says otherwise.
    static constexpr std::size_t kDefaultReceiveQueueBytes = 4u << 20;
    // What one queued message costs beyond its body: its string and its queue slot.
    static constexpr std::size_t kQueuedMessageOverhead = sizeof(std::string) + 2 * sizeof(void*);
    static constexpr std::size_t kResendKeep = net::ResumeBuffer::kResendKeep;

    // (connection id, result): result 1 success, 0 failure.
    using ConnectCallBack = Delegate<void(int, int)>;
    using ThreadCallBack = Delegate<void()>;

    // Declared and never used.
    static inline bool endshake = false;

    TcpConnect();
    ~TcpConnect();
    TcpConnect(const TcpConnect&) = delete;
    TcpConnect& operator=(const TcpConnect&) = delete;

    // A non-empty serName makes this a goscon connection. An empty callback selects the default one,
    // which posts "ConnectSuccess" or "Connectfail". A connect that cannot even start calls the
    // callback with 0 at once, on this thread.
    void ConnectServer(const std::string& _serverip, int _serverport, const std::string& serName,
                       ConnectCallBack connectCB);
    // Reconnects to the last address; ignored while a reconnect runs.
    void Reconnect(ConnectCallBack cb);
    // Only while the connection is open (Connecting); dropped silently otherwise.
    void Send(const std::string& bytes);
    // A script's nil message: logged as an error.
    void Send(std::nullptr_t);
    // The oldest received body; false (and `data` empty) when none waits.
    bool DequeueMsg(std::string& data);
    // Posts `func` to the main thread at once and then every `interval` ms until StopThread. A
    // running loop is replaced. Nothing happens for interval <= 0 or an empty func.
    void StartThread(int interval, ThreadCallBack func);
    void StopThread();
    // Any thread. Closes the socket (waiting for its workers unless called on one of them); received
    // bodies and the handshake values stay.
    void Dispose();

    bool IsGoscon() const { return _isGoscon.load(); }
    bool isError() const { return isError_.load(); }
    void set_isError(bool v) { isError_ = v; }
    std::string name() const;
    void set_name(std::string n);
    eConnectState state() const { return state_.load(); }
    // The status of the last reconnect reply (may be a code outside the enumeration).
    eGosconErrCode gosconReconnState() const { return static_cast<eGosconErrCode>(gosconReconnState_.load()); }
    bool stopThread() const { return stopThread_.load(); }

    // The id passed to every callback: stable for the object's lifetime.
    int ConnectionId() const { return id_; }
    std::string serverip() const;
    int serverport() const;
    std::string gosconTarSerName() const;
    std::int64_t gosconId() const { return gosconId_.load(); }
    int gosconIndex() const { return gosconIndex_.load(); }
    // Downstream stream bytes since the last new handshake, modulo 2^32.
    std::uint32_t gosconRecvnumber() const { return gosconRecvnumber_.load(); }
    std::uint64_t dh64PriKey() const { return dh64PriKey_.load(); }
    std::uint64_t gosconSecret() const { return gosconSecret_.load(); }
    bool isReconn() const { return isReconn_.load(); }
    // Receive-side figures as the worker last left them.
    int buffCount() const { return buffCount_.load(); }
    int msgLength() const { return msgLength_.load(); }
    int recBytesCount() const { return recBytesCount_.load(); }
    // What the received messages not yet taken by DequeueMsg cost against the receive bound: their
    // body bytes plus kQueuedMessageOverhead each (an empty message still holds memory).
    std::size_t queuedBytes() const { return queuedBytes_.load(); }
    std::size_t queuedMessages() {
        std::lock_guard l(msgLock_);
        return msg_.size();
    }
    // Upstream stream bytes since the last new handshake: queued, and written to the socket.
    std::uint64_t upstreamQueued() const;
    std::uint64_t upstreamWritten() const;

    // An upstream frame: the body's length as 4 bytes big-endian, then the body.
    static std::string _EncodeBytes(const std::string& body);
    // A handshake frame: the text's UTF-8 byte count as 2 bytes big-endian, then the text.
    static std::string EncodeHandShake(const std::string& text);
    // The connect callback used when none is given.
    static ConnectCallBack DefaultConnectCallBack();

private:
    using Session = net::SocketSession;

    // An error line for the engine console, written on the main thread.
    void LogError(const std::string& msg) const;
    void OnConnectEnd(const std::shared_ptr<Session>& s, int err);
    // True when the worker reads on.
    bool OnReceived(const std::shared_ptr<Session>& s, long n, int err);
    void OnSendDone(const std::shared_ptr<Session>& s, bool ok, std::size_t sent, int err);
    // `from`: the worker's own socket when a completion starts the next receive (null: the current one).
    void RequestReceive(const Session* from);
    // The socket a receive may go on with; null (an error raised where it is one) when none may.
    std::shared_ptr<Session> ReceivingSession(const Session* from);
    void QueueSend(std::string frame);
    void ProcessData();
    void OnConnectionError(ErrorType type);

    void NewHandShake(ConnectCallBack cb);
    void ReconnHandShake(ConnectCallBack cb);
    void HandShake(std::string frame);
    void HandShakeCallback(const std::string& body);

    // Calls `cb` here on the main thread, else posts the call to it.
    void Report(const ConnectCallBack& cb, int result) const;
    void SetConnectCB(ConnectCallBack cb);
    ConnectCallBack GetConnectCB() const;
    void SetHandshakeCB(ConnectCallBack cb);
    std::shared_ptr<Session> CurrentSession() const;

    // Writes a handshake frame ahead of the stream, whose writes wait for the reply.
    void SendHandShakeFrame(const std::string& frame);
    // Lets the sender write the stream on the current socket.
    void OpenStream();
    // Moves the upstream write position back to the peer's count; false when those bytes are gone.
    bool ResumeUpstream(std::uint32_t peerReceived);
    void ResetUpstream();
    // With upLock_ held.
    void AdvanceUpstream(std::size_t n, int fd);

    void IoMain(std::shared_ptr<Session> s);
    void SendMain(std::shared_ptr<Session> s);
    // Shuts every socket down; joins and closes them unless this thread is one of their workers.
    void CloseSockets();
    void ReapRetired();
    void StopLoop();

    const int id_;
    // Lets actions posted to the main thread find out whether this object still exists. Workers
    // only copy weakLife_, which never changes; life_ is dropped first thing in the destructor.
    std::shared_ptr<TcpConnect*> life_;
    const std::weak_ptr<TcpConnect*> weakLife_;

    std::atomic<eConnectState> state_{eConnectState::NoStart};
    std::atomic<bool> _isGoscon{false};
    std::atomic<bool> isError_{false};
    std::atomic<bool> isReconn_{false};
    std::atomic<int> gosconReconnState_{static_cast<int>(eGosconErrCode::OK)};
    std::atomic<std::int64_t> gosconId_{0};
    std::atomic<int> gosconIndex_{1};
    std::atomic<std::uint32_t> gosconRecvnumber_{0};
    std::atomic<std::uint64_t> dh64PriKey_{0};
    std::atomic<std::uint64_t> gosconSecret_{0};
    std::atomic<bool> stopThread_{true};

    mutable std::mutex fieldsLock_;  // name, address, target service
    std::string name_;
    std::string serverip_;
    int serverport_ = 0;
    std::string gosconTarSerName_;

    mutable std::mutex cbLock_;
    ConnectCallBack connectCB_;
    ConnectCallBack handshakeCB_;

    std::mutex msgLock_;
    std::deque<std::string> msg_;
    std::atomic<std::size_t> queuedBytes_{0};
    std::atomic<std::size_t> queueLimit_{kDefaultReceiveQueueBytes};

    // The upstream since the last new handshake.
    mutable std::mutex upLock_;
    std::condition_variable upCv_;
    net::ResumeBuffer up_;
    bool upWriting_ = false;  // one write in flight, on whichever thread

    // Touched only by the receiving worker (and by ConnectServer once the old workers are joined).
    net::FrameCutter readbuffer_;
    std::atomic<int> buffCount_{0}, msgLength_{0}, recBytesCount_{0};
    // The held bytes belong to the stream (not to a handshake reply still arriving).
    bool heldIsStream_ = false;

    mutable std::mutex socketLock_;
    std::shared_ptr<Session> session_;
    std::vector<std::shared_ptr<Session>> retired_;  // shut down, workers not joined yet

    std::mutex timerLock_;
    std::unique_ptr<net::TimedAction> timer_;
};
