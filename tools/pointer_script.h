// A short scripted pointer for the headless player: one finger pressed, moved and released on given
// frames, fed to the frame's input as touch 0.
//
//   FRAME:down:X,Y;FRAME:move:X,Y;FRAME:up:X,Y    (frames counted from 0, increasing; screen pixels)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

struct PointerStep {
    enum class Kind { Down, Move, Up };
    long frame = 0;
    Kind kind = Kind::Down;
    engine::Vector2 position;
};

class PointerScript {
public:
    static constexpr size_t kMaxText = 64 * 1024;
    static constexpr size_t kMaxSteps = 1000;
    static constexpr double kMaxCoordinate = 100000;

    // False with `error` naming the offending entry. Frames must lie below `frameLimit`.
    bool Parse(std::string_view text, long frameLimit, std::string& error);
    // Sets the input the given frame sees; call once per frame, before it is stepped, in order.
    void Feed(long frame);

    const std::vector<PointerStep>& steps() const { return steps_; }

private:
    std::vector<PointerStep> steps_;
    size_t next_ = 0;
    bool pressed_ = false;
    engine::Vector2 last_;
};
