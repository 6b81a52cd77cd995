/*
 * Turns a pointer script into one touch state per frame. Parse checks the text and stores its
 * steps with strictly rising frames and each press, move and release in a valid order; Feed relies
 * on both and walks the steps with a cursor. Between steps, Feed repeats the last position while
 * the finger is held and otherwise clears the touches. Steps match on the exact frame number, so a
 * skipped frame that has a step would stall the rest of the script.
 */
#include "pointer_script.h"

#include <charconv>
#include <cmath>

#include "engine/input/input.h"

namespace {

// The whole text must be consumed, so "1x" fails. from_chars also accepts "inf" and "nan", hence
// the finite test.
bool Number(std::string_view s, double& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

bool Integer(std::string_view s, long& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// Starts from a clean state, so an object can be parsed again. After a failure the steps read so
// far remain, so feed only after true.
bool PointerScript::Parse(std::string_view text, long frameLimit, std::string& error) {
    steps_.clear();
    next_ = 0;
    pressed_ = false;
    if (text.size() > kMaxText) {
        error = "the pointer script is longer than " + std::to_string(kMaxText) + " characters";
        return false;
    }
    bool down = false;
    size_t index = 0;
    while (!text.empty()) {
        size_t cut = text.find(';');
        std::string_view entry = text.substr(0, cut);
        // The rest becomes empty after the last entry, so one trailing ';' is accepted, while ";;"
        // yields an empty entry that is refused.
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        ++index;
        std::string where = "entry " + std::to_string(index) + " \"" + std::string(entry.substr(0, 40)) + "\": ";
        if (steps_.size() == kMaxSteps) {
            error = "more than " + std::to_string(kMaxSteps) + " entries";
            return false;
        }
        // A missing separator carries npos through to the single test below. In "3:move:10,20" the
        // cuts are 1, 6 and 9.
        size_t c1 = entry.find(':');
        size_t c2 = c1 == std::string_view::npos ? c1 : entry.find(':', c1 + 1);
        size_t comma = c2 == std::string_view::npos ? c2 : entry.find(',', c2 + 1);
        if (comma == std::string_view::npos) {
            error = where + "not FRAME:down|move|up:X,Y";
            return false;
        }
        PointerStep step;
        if (!Integer(entry.substr(0, c1), step.frame) || step.frame < 0 || step.frame >= frameLimit) {
            error = where + "the frame must be a whole number from 0 to " + std::to_string(frameLimit - 1);
            return false;
        }
        // Equal frames are refused too, because Feed plays at most one step per call.
        if (!steps_.empty() && step.frame <= steps_.back().frame) {
            error = where + "frames must increase";
            return false;
        }
        std::string_view kind = entry.substr(c1 + 1, c2 - c1 - 1);
        if (kind == "down")
            step.kind = PointerStep::Kind::Down;
        else if (kind == "move")
            step.kind = PointerStep::Kind::Move;
        else if (kind == "up")
            step.kind = PointerStep::Kind::Up;
        else {
            error = where + "the action must be down, move or up";
            return false;
        }
        // Refuses a down while pressed, and a move or up while released.
        if ((step.kind == PointerStep::Kind::Down) == down) {
            error = where + (down ? "the pointer is already down" : "the pointer is not down");
            return false;
        }
        down = step.kind != PointerStep::Kind::Up;
        double x = 0, y = 0;
        if (!Number(entry.substr(c2 + 1, comma - c2 - 1), x) || !Number(entry.substr(comma + 1), y) ||
            std::fabs(x) > kMaxCoordinate || std::fabs(y) > kMaxCoordinate) {
            error = where + "X and Y must be numbers within " + std::to_string(static_cast<long>(kMaxCoordinate));
            return false;
        }
        step.position = {static_cast<float>(x), static_cast<float>(y)};
        steps_.push_back(step);
    }
    if (steps_.empty()) {
        error = "the pointer script has no entries";
        return false;
    }
    return true;
}

void PointerScript::Feed(long frame) {
    auto& touches = engine::Input::Feed().touches;
    engine::Touch t;
    t.fingerId = 0;
    if (next_ < steps_.size() && steps_[next_].frame == frame) {
        const PointerStep& s = steps_[next_++];
        t.position = s.position;
        // A press has no delta, so the jump from the last release is not seen as motion. A move
        // from 10,20 to 13,25 gives 3,5.
        t.deltaPosition = s.kind == PointerStep::Kind::Down ? engine::Vector2{} : s.position - last_;
        t.phase = s.kind == PointerStep::Kind::Down   ? engine::TouchPhase::Began
                  : s.kind == PointerStep::Kind::Move ? engine::TouchPhase::Moved
                                                      : engine::TouchPhase::Ended;
        pressed_ = s.kind != PointerStep::Kind::Up;
        last_ = s.position;
        touches = {t};
        return;
    }
    // A script that ends without an up keeps the finger held from here on.
    if (pressed_) {
        t.position = last_;
        t.phase = engine::TouchPhase::Stationary;
        touches = {t};
    } else {
        touches.clear();
    }
}
