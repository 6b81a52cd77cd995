/*
 * Turns each co_await into a wait that the player ends. An await_transform overload records the
 * kind of wait in an Awaiter, and await_suspend passes it to Player::SetWait. Without a routine
 * state or a current player the coroutine carries on at once. Async operations finish through
 * ForceComplete, which runs their work and then their callbacks.
 */
#include "engine/routine.h"

#include "engine/component.h"
#include "engine/log.h"
#include "engine/player.h"

namespace engine {

namespace {
enum AwaitKind { kNextFrame, kEndOfFrame, kFixed, kSeconds, kRealtime, kAsync, kNested, kNone };

Routine::promise_type::Awaiter Make(RoutineState* st, int kind, double seconds = 0) {
    Routine::promise_type::Awaiter a;
    a.target = st;
    a.kind = kind;
    a.seconds = seconds;
    return a;
}
}

// ---- AsyncOperation ----

AsyncOperation::AsyncOperation(std::function<void()> work) : work_(std::move(work)) {}

void AsyncOperation::ForceComplete() {
    if (done_) return;
    // Moved out first, so that work which calls ForceComplete on its own operation does not run
    // twice.
    auto work = std::move(work_);
    work_ = nullptr;
    if (work) Player::Guarded(work);
    // Set before the callbacks run, so one that registers another has it called at once.
    done_ = true;
    auto callbacks = std::move(completed_);
    completed_.clear();
    for (auto& cb : callbacks) Player::Guarded([&] { cb(*this); });
}

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> cb) {
    if (done_)
        Player::Guarded([&] { cb(*this); });
    else
        completed_.push_back(std::move(cb));
}

std::shared_ptr<AsyncOperation> AsyncOperation::Start(std::function<void()> work) {
    auto op = std::make_shared<AsyncOperation>(std::move(work));
    op->Begin();
    return op;
}

void AsyncOperation::Begin() {
    Player* p = Player::Current();
    if (!p) {
        ForceComplete();
        return;
    }
    auto self = weak_from_this().lock();
    // An operation not owned by a shared_ptr cannot be shared with the player, so it completes
    // here.
    if (!self) {
        ForceComplete();
        return;
    }
    startFrame_ = p->frameCount();
    p->TrackAsync(std::move(self));
}

// ---- Routine ----

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(o.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool RoutineHandle::IsRunning() const { return state_ && !state_->done && !state_->stopped; }

using Awaiter = Routine::promise_type::Awaiter;

Awaiter Routine::promise_type::await_transform(NextFrame) { return Make(state, kNextFrame); }

Awaiter Routine::promise_type::await_transform(const YieldInstruction& y) {
    if (dynamic_cast<const WaitForEndOfFrame*>(&y)) return Make(state, kEndOfFrame);
    if (dynamic_cast<const WaitForFixedUpdate*>(&y)) return Make(state, kFixed);
    if (auto* w = dynamic_cast<const WaitForSeconds*>(&y)) return Make(state, kSeconds, w->seconds());
    if (auto* w = dynamic_cast<const WaitForSecondsRealtime*>(&y)) return Make(state, kRealtime, w->seconds());
    // Any other kind of instruction waits one frame.
    return Make(state, kNextFrame);
}

Awaiter Routine::promise_type::await_transform(std::shared_ptr<AsyncOperation> op) {
    Awaiter a = Make(state, kAsync);
    a.op = std::move(op);
    return a;
}

Awaiter Routine::promise_type::await_transform(Routine&& nested) {
    Awaiter a = Make(state, kNested);
    // The awaiter now holds the bare coroutine handle, which await_suspend hands on to the player.
    a.nested = nested.release();
    return a;
}

bool Awaiter::await_ready() const noexcept {
    // A null or finished operation does not suspend the routine.
    if (kind == kAsync) return !op || op->isDone();
    if (kind == kNested) return !nested;
    return false;
}

bool Awaiter::await_suspend(Handle h) {
    RoutineState* st = h.promise().state;
    Player* p = Player::Current();
    if (!st || !p) return false;
    switch (kind) {
        case kNextFrame: p->SetWait(*st, WaitKind::NextFrame, 0); return true;
        case kEndOfFrame: p->SetWait(*st, WaitKind::EndOfFrame, 0); return true;
        case kFixed: p->SetWait(*st, WaitKind::FixedStep, 0); return true;
        case kSeconds: p->SetWait(*st, WaitKind::Seconds, seconds); return true;
        case kRealtime: p->SetWait(*st, WaitKind::Realtime, seconds); return true;
        case kAsync:
            // The state shares ownership, so the operation stays alive during the wait.
            st->op = op;
            p->SetWait(*st, WaitKind::Async, 0);
            return true;
        case kNested: {
            // The exchange empties `nested`, so the handle is passed on only once. The child's
            // first step runs during this call; if that already finishes it, the parent continues
            // without suspending.
            RoutineHandle child = p->StartRoutine(st->host, std::exchange(nested, {}));
            if (!child.state() || child.state()->done) return false;
            st->child = child.state();
            p->SetWait(*st, WaitKind::Nested, 0);
            return true;
        }
        default: return false;
    }
}

}  // namespace engine
