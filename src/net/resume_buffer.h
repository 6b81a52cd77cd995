// The upstream of a resumable connection: frames not yet written, and the last ones written, kept to
// be sent again when a resumed peer lacks them. Offsets count stream bytes (headers and bodies, no
// handshake frames). Not locked: the connection guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace net {

class ResumeBuffer {
public:
    // Written bytes kept beyond what the kernel still holds: as much as the peer keeps of the
    // downstream for a resume.
    static constexpr std::size_t kResendKeep = 65536;

    void Push(std::string frame);
    const std::string& Last() const { return frames_.back(); }
    bool AllWritten() const { return written_ == end_; }
    std::uint64_t end() const { return end_; }
    std::uint64_t written() const { return written_; }
    // Up to `max` bytes from the write position on, copied (the frames may be trimmed while a write
    // blocks).
    std::string NextChunk(std::size_t max) const;
    // The socket took `n` more bytes; `kernelUnsent` says how many the kernel has not delivered yet
    // (asked only when trimming is due).
    template <class Unsent>
    void Advance(std::size_t n, Unsent kernelUnsent) {
        Step(n);
        if (TrimDue()) Trim(kernelUnsent());
    }
    // Moves the write position back to the peer's count; false when those bytes are gone.
    bool Resume(std::uint32_t peerReceived);

private:
    void Step(std::size_t n);
    bool OlderThanKept(std::uint64_t keep) const;
    // Trimmed in steps, so the kernel is asked once per kResendKeep bytes rather than per write.
    bool TrimDue() const { return written_ - base_ >= 2 * kResendKeep && OlderThanKept(kResendKeep); }
    void Trim(std::size_t kernelUnsent);
    void LocateCursor();

    std::deque<std::string> frames_;
    std::uint64_t base_ = 0;     // offset of frames_.front()
    std::uint64_t end_ = 0;      // offset after the last frame
    std::uint64_t written_ = 0;  // offset up to which the socket took the stream
    std::size_t cursor_ = 0;     // frame holding written_ (frames_.size() when all is written)
    std::size_t cursorOffset_ = 0;
};

}  // namespace net
