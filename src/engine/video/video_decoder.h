// Decodes the picture of a video clip with FFmpeg (libavformat, libavcodec, libswscale), frame by
// frame forward in time, into 8-bit RGBA rows (top first) of any size asked. Files are opened only
// through the "file" protocol; clips in memory through a reader of our own. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class VideoDecoder {
public:
    static constexpr int kMaxSide = 4096;

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // False with `error` when the source is missing, is not a video, or has no decodable picture.
    bool OpenFile(const std::string& path, std::string& error);
    bool OpenMemory(std::shared_ptr<const std::string> bytes, std::string& error);

    int width() const;
    int height() const;
    // Seconds from the first frame to the end of the last one.
    double length() const;
    double frameRate() const;
    // Frames in the clip (counted when it was opened).
    long frameCount() const;

    // Decodes forward to the frame shown at `seconds` and converts it to `width` x `height`.
    // False with `error` on a decoding failure. Past the end the last frame stays shown.
    bool FrameAt(double seconds, int width, int height, std::vector<std::uint8_t>& rgba, long& frameIndex,
                 std::string& error);
    // Back to the first frame.
    bool Rewind(std::string& error);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace engine
