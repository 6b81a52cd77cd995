#include <gtest/gtest.h>

#include <string>

#include "net/resume_buffer.h"

namespace {

using net::ResumeBuffer;

TEST(ResumeBufferTest, ChunksFollowTheWritePositionAcrossFrames) {
    ResumeBuffer b;
    b.Push("abc");
    b.Push("defg");
    EXPECT_EQ(b.NextChunk(5), "abcde");
    b.Advance(2, [] { return std::size_t{0}; });
    EXPECT_EQ(b.NextChunk(100), "cdefg");
    b.Advance(5, [] { return std::size_t{0}; });
    EXPECT_TRUE(b.AllWritten());
    EXPECT_EQ(b.NextChunk(100), "");

    // The peer got 4 bytes: the rest goes out again. A count past what was written cannot resume.
    EXPECT_TRUE(b.Resume(4));
    EXPECT_EQ(b.written(), 4u);
    EXPECT_EQ(b.NextChunk(100), "efg");
    EXPECT_FALSE(b.Resume(9));
    EXPECT_EQ(b.written(), 4u);
}

TEST(ResumeBufferTest, TrimsOnlyWhatNeitherTheKernelNorThePeerMayStillNeed) {
    ResumeBuffer b;
    const std::string frame(ResumeBuffer::kResendKeep, 'x');
    for (int i = 0; i < 4; ++i) b.Push(frame);
    int asked = 0;
    b.Advance(frame.size() * 4, [&] {
        ++asked;
        return std::size_t{0};
    });
    EXPECT_EQ(asked, 1);
    // One frame's worth is kept for a resume; what came before it is gone.
    EXPECT_TRUE(b.Resume(static_cast<std::uint32_t>(frame.size() * 3)));
    EXPECT_FALSE(b.Resume(static_cast<std::uint32_t>(frame.size() * 2)));
}

}  // namespace
