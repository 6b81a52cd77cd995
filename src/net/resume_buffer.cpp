/*
 * Keeps the upstream as a queue of frames addressed by stream offset. Push extends end_, Step
 * moves written_ and the cursor over what the socket took, Trim drops old written frames from the
 * front, and Resume moves the cursor back so bytes go out again. base_ <= written_ <= end_ must
 * hold, with the cursor pointing at written_.
 */
#include "net/resume_buffer.h"

#include <algorithm>

namespace net {

void ResumeBuffer::Push(std::string frame) {
    end_ += frame.size();
    frames_.push_back(std::move(frame));
}

std::string ResumeBuffer::NextChunk(std::size_t max) const {
    std::string chunk;
    std::size_t i = cursor_, offset = cursorOffset_;
    while (i < frames_.size() && chunk.size() < max) {
        const std::string& f = frames_[i];
        std::size_t take = std::min(f.size() - offset, max - chunk.size());
        chunk.append(f, offset, take);
        offset += take;
        if (offset == f.size()) {
            ++i;
            offset = 0;
        }
    }
    return chunk;
}

void ResumeBuffer::Step(std::size_t n) {
    written_ += n;
    while (n > 0 && cursor_ < frames_.size()) {
        std::size_t left = frames_[cursor_].size() - cursorOffset_;
        if (n < left) {
            cursorOffset_ += n;
            break;
        }
        n -= left;
        ++cursor_;
        cursorOffset_ = 0;
    }
}

bool ResumeBuffer::OlderThanKept(std::uint64_t keep) const {
    // cursor_ > 0 means the front frame is wholly written. With base_ 0, a 100-byte front frame
    // and keep 65536, it may go once written_ reaches 65636.
    return cursor_ > 0 && base_ + frames_.front().size() + keep <= written_;
}

void ResumeBuffer::Trim(std::size_t kernelUnsent) {
    // Keep what the kernel has not delivered yet, and as much again as the peer keeps.
    const std::uint64_t keep = kResendKeep + kernelUnsent;
    while (OlderThanKept(keep)) {
        base_ += frames_.front().size();
        frames_.pop_front();
        // The cursor is an index, so it shifts down with the popped frame.
        --cursor_;
    }
}

void ResumeBuffer::LocateCursor() {
    std::uint64_t at = base_;
    cursor_ = 0;
    cursorOffset_ = 0;
    while (cursor_ < frames_.size() && at + frames_[cursor_].size() <= written_) at += frames_[cursor_++].size();
    if (cursor_ < frames_.size()) cursorOffset_ = static_cast<std::size_t>(written_ - at);
}

bool ResumeBuffer::Resume(std::uint32_t peerReceived) {
    // Subtracting modulo 2^32 survives the wrap: written_ 2^32 + 10 and a peer count of 2^32 - 6
    // give 16 missing bytes. A peer count of 12 against written_ 10 gives 2^32 - 2, which is
    // refused below.
    std::uint32_t missing = static_cast<std::uint32_t>(written_) - peerReceived;
    // More than is kept, or a count beyond what was written: the stream cannot continue.
    if (missing > written_ - base_) return false;
    written_ -= missing;
    LocateCursor();
    return true;
}

}  // namespace net
