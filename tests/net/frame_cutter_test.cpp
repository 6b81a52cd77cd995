/*
 * Feeds byte streams to net::FrameCutter in chosen pieces and compares the bodies that come out
 * with those that went in. Bytes are copied to WritePtr and announced with Commit; Next then
 * yields a view of a body, which Consume releases, and Compact moves an incomplete rest to the
 * front. The last case adds SetAside and Restore, which park a cut frame while a reply is read and
 * then join it to the bytes that follow.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/frame_cutter.h"

namespace {

// The length goes in front as two bytes, high byte first, and does not count itself: 300 becomes
// 01 2C. Bodies must stay below 65,536 bytes, or the length wraps.
std::string Frame(const std::string& body) {
    std::string f;
    f.push_back(static_cast<char>(body.size() >> 8));
    f.push_back(static_cast<char>(body.size() & 0xFF));
    return f + body;
}

// Feeds `stream` in pieces of the given sizes, cutting after each piece as the receive does.
std::vector<std::string> CutInPieces(net::FrameCutter& cutter, const std::string& stream, const std::vector<size_t>& pieces) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t piece : pieces) {
        // Clamped to what is left, so a piece may be larger than the rest.
        size_t n = std::min(piece, stream.size() - at);
        EXPECT_LE(n, cutter.Free());
        std::memcpy(cutter.WritePtr(), stream.data() + at, n);
        cutter.Commit(n);
        at += n;
        std::string_view body;
        while (cutter.Next(body) == net::FrameCutter::Result::Frame) {
            // Copied before Consume, since body is a view into the cutter's data.
            out.emplace_back(body);
            cutter.Consume(body.size());
        }
        cutter.Compact();
    }
    return out;
}

}  // namespace

TEST(FrameCutter, EverySplitOfAStreamGivesTheSameFramesInOrder) {
    const std::vector<std::string> bodies = {"a", "", "hello", std::string(300, 'x'), "end"};
    std::string stream;
    for (auto& b : bodies) stream += Frame(b);
    // Every single split point, and one byte at a time.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        net::FrameCutter cutter;
        EXPECT_EQ(CutInPieces(cutter, stream, {cut, stream.size()}), bodies) << "split at " << cut;
        EXPECT_EQ(cutter.Count(), 0u);
    }
    net::FrameCutter bytewise;
    EXPECT_EQ(CutInPieces(bytewise, stream, std::vector<size_t>(stream.size(), 1)), bodies);
}

TEST(FrameCutter, LargestBodyFillsTheBufferAndTheNextLengthIsRefused) {
    net::FrameCutter cutter;
    std::string big = Frame(std::string(65534, 'b'));
    ASSERT_EQ(big.size(), net::FrameCutter::BUFF_SIZE);
    auto got = CutInPieces(cutter, big, {1000, 64536});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 65534u);

    // A body of 65,535 and its length bytes would need 65,537, one more than the buffer holds, so
    // Next refuses on the length alone.
    std::string refused = "\xFF\xFF";
    std::memcpy(cutter.WritePtr(), refused.data(), 2);
    cutter.Commit(2);
    std::string_view body;
    EXPECT_EQ(cutter.Next(body), net::FrameCutter::Result::TooLong);
    EXPECT_EQ(cutter.Clear(), 2u);
    EXPECT_EQ(cutter.Free(), net::FrameCutter::BUFF_SIZE);
}

TEST(FrameCutter, IncompleteTailWaitsAtTheStart) {
    net::FrameCutter cutter;
    // Five bytes of whole frame, then the second one's length and its first letter.
    std::string stream = Frame("one") + Frame("two").substr(0, 3);
    auto got = CutInPieces(cutter, stream, {stream.size()});
    EXPECT_EQ(got, std::vector<std::string>{"one"});
    EXPECT_EQ(cutter.Count(), 3u);
    EXPECT_EQ(cutter.Free(), net::FrameCutter::BUFF_SIZE - 3);  // moved to the front
}

TEST(FrameCutter, FrameSetAsideContinuesAfterTheReplyEvenBehindAFullReceive) {
    // The largest frame cut one byte short, then a reply and a full receive of what follows.
    const std::string big = Frame(std::string(65533, 'b') + "!");
    // Sized so that the reply (7), the missing byte (1), this length (2) and this body (65,526)
    // fill 65,536 bytes.
    const std::string next = Frame(std::string(65536 - 7 - 1 - 2, 'n'));
    net::FrameCutter cutter;
    EXPECT_TRUE(CutInPieces(cutter, big.substr(0, big.size() - 1), {big.size() - 1}).empty());
    cutter.SetAside();
    EXPECT_EQ(cutter.AsideCount(), big.size() - 1);
    EXPECT_EQ(cutter.Count(), 0u);

    const std::string reply = Frame("0\n200");
    const std::string after = reply + big.substr(big.size() - 1) + next;
    ASSERT_EQ(after.size(), net::FrameCutter::BUFF_SIZE);  // the receive takes a whole buffer
    ASSERT_EQ(cutter.Free(), after.size());
    std::memcpy(cutter.WritePtr(), after.data(), after.size());
    cutter.Commit(after.size());
    std::string_view body;
    ASSERT_EQ(cutter.Next(body), net::FrameCutter::Result::Frame);
    EXPECT_EQ(body, "0\n200");
    cutter.Consume(body.size());
    // Has to follow the Consume of the reply, as the 65,535 bytes set aside must meet their last
    // byte next. Joined, the data is 65,535 + 1 + 65,528 bytes, more than one buffer.
    cutter.Restore();
    EXPECT_EQ(cutter.AsideCount(), 0u);
    ASSERT_EQ(cutter.Next(body), net::FrameCutter::Result::Frame);
    EXPECT_TRUE(body == std::string_view(big).substr(2));
    cutter.Consume(body.size());
    ASSERT_EQ(cutter.Next(body), net::FrameCutter::Result::Frame);
    EXPECT_EQ(body.size(), next.size() - 2);
    cutter.Consume(body.size());
    EXPECT_EQ(cutter.Count(), 0u);

    // A refused resume forgets both.
    cutter.Compact();
    std::memcpy(cutter.WritePtr(), "ab", 2);
    cutter.Commit(2);
    cutter.SetAside();
    std::memcpy(cutter.WritePtr(), "c", 1);
    cutter.Commit(1);
    // Two bytes set aside and one received after them.
    EXPECT_EQ(cutter.Clear(), 3u);
    EXPECT_EQ(cutter.AsideCount(), 0u);
}
