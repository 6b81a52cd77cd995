// The receive buffer of a server connection and the cutting of downstream frames out of it: a 2-byte
// big-endian body length, then the body. Bytes of an incomplete frame wait at the buffer's start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class FrameCutter {
public:
    static constexpr std::size_t BUFF_SIZE = 65536;
    static constexpr std::size_t HEADLEN = 2;
    // A header of this value is refused: with the header, such a body would not fit the buffer.
    static constexpr std::uint32_t kRefusedLength = 65535;

    enum class Result { Frame, NeedMore, TooLong };

    // Where the next receive writes, and how much fits.
    std::uint8_t* WritePtr() { return buffer_ + end_; }
    std::size_t Free() const { return BUFF_SIZE - end_; }
    void Commit(std::size_t n) { end_ += n; }

    // The frame at the start of the held bytes; `body` stays valid until Consume or Compact.
    Result Next(std::string_view& body) const {
        std::size_t held = end_ - start_;
        if (held < HEADLEN) return Result::NeedMore;
        std::uint32_t length = (std::uint32_t{buffer_[start_]} << 8) | buffer_[start_ + 1];
        if (length == kRefusedLength) return Result::TooLong;
        if (held < length + HEADLEN) return Result::NeedMore;
        body = std::string_view(reinterpret_cast<const char*>(buffer_ + start_ + HEADLEN), length);
        return Result::Frame;
    }
    // Drops the frame Next returned.
    void Consume(std::size_t bodyLength) { start_ += bodyLength + HEADLEN; }
    // Moves what is left to the start of the buffer (once per receive, not once per frame).
    void Compact() {
        if (start_ == 0) return;
        std::size_t held = end_ - start_;
        if (held) std::memmove(buffer_, buffer_ + start_, held);
        start_ = 0;
        end_ = held;
    }

    std::size_t Count() const { return end_ - start_; }
    // Forgets the held bytes; returns how many there were.
    std::size_t Clear() {
        std::size_t held = Count();
        start_ = end_ = 0;
        return held;
    }

private:
    std::uint8_t buffer_[BUFF_SIZE];
    std::size_t start_ = 0, end_ = 0;
};
