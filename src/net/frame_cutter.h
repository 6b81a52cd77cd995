// The receive buffer of a server connection and the cutting of downstream frames out of it: a 2-byte
// big-endian body length, then the body. Bytes of an incomplete frame wait at the buffer's start.
// Across a resumed session the incomplete frame is set aside while the reconnect reply is read from
// the new socket's first bytes, then put back in front of what the peer sends again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace net {
class FrameCutter {
public:
    static constexpr std::size_t BUFF_SIZE = 65536;
    static constexpr std::size_t HEADLEN = 2;
    // A header of this value is refused: with the header, such a body would not fit the buffer.
    static constexpr std::uint32_t kRefusedLength = 65535;

    enum class Result { Frame, NeedMore, TooLong };

    // Where the next receive writes, and how much fits: never more than BUFF_SIZE bytes held.
    std::uint8_t* WritePtr() { return buffer_ + end_; }
    std::size_t Free() const {
        std::size_t held = end_ - start_;
        if (held >= BUFF_SIZE) return 0;
        std::size_t room = kCapacity - end_;
        return room < BUFF_SIZE - held ? room : BUFF_SIZE - held;
    }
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
    // Forgets the held bytes, those set aside too; returns how many there were.
    std::size_t Clear() {
        std::size_t held = Count() + asideCount_;
        start_ = end_ = asideCount_ = 0;
        return held;
    }

    // Moves the held bytes (an incomplete frame) out of the way; they join what is already aside.
    void SetAside() {
        std::size_t held = Count();
        if (held + asideCount_ > BUFF_SIZE) held = BUFF_SIZE - asideCount_;  // cannot happen: one frame at most
        std::memcpy(aside_ + asideCount_, buffer_ + start_, held);
        asideCount_ += held;
        start_ = end_ = 0;
    }
    // Puts the bytes set aside back in front of the held ones.
    void Restore() {
        if (asideCount_ == 0) return;
        Compact();
        std::size_t held = end_;
        if (held + asideCount_ > kCapacity) held = kCapacity - asideCount_;  // cannot happen, see kCapacity
        std::memmove(buffer_ + asideCount_, buffer_, held);
        std::memcpy(buffer_, aside_, asideCount_);
        end_ = held + asideCount_;
        asideCount_ = 0;
    }
    // Forgets the held bytes but not those set aside; returns how many there were.
    std::size_t DropHeld() {
        std::size_t held = Count();
        start_ = end_ = 0;
        return held;
    }
    std::size_t AsideCount() const { return asideCount_; }
    std::size_t DropAside() {
        std::size_t n = asideCount_;
        asideCount_ = 0;
        return n;
    }

private:
    // Room for an incomplete frame put back in front of a full receive.
    static constexpr std::size_t kCapacity = 2 * BUFF_SIZE;
    std::uint8_t buffer_[kCapacity];
    std::uint8_t aside_[BUFF_SIZE];
    std::size_t start_ = 0, end_ = 0, asideCount_ = 0;
};
}  // namespace net
