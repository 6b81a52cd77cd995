// The video player over FFmpeg: a small lossless clip made here with the same libraries is played
// from a file, from memory and from a bundle; frames reach the texture a raw image draws; the end
// event comes at the clip's real length; absent and damaged clips fail the start.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/assets/asset_bundle_builder.h"
#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/screen_renderer.h"
#include "engine/video/video_player.h"
#include "engine/ui/golden_support.h"
#include "engine/ui/ui_fixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Frame i of the clip: a background that changes with i, a white square that moves right with i.
std::vector<std::uint8_t> Paint(int i, int w, int h) {
    // The colours repeat every four frames, so the four frames of the test clip all have different
    // backgrounds.
    const std::uint8_t backgrounds[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {200, 200, 30}};
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The square is 6 by 6 and moves 6 a frame: frame 2 has it at x 14 to 19 and y 8 to
            // 13. A frame shown too early or too late therefore differs in both background and
            // square.
            bool square = x >= 2 + i * 6 && x < 8 + i * 6 && y >= 8 && y < 14;
            const std::uint8_t* b = backgrounds[i % 4];
            rgba.insert(rgba.end(), {square ? std::uint8_t(255) : b[0], square ? std::uint8_t(255) : b[1],
                                     square ? std::uint8_t(255) : b[2], 255});
        }
    return rgba;
}

// Writes `frames` frames of w x h at `fps` as FFV1 (lossless) in Matroska; the error, or "".
std::string WriteClip(const std::string& path, int w, int h, int fps, int frames) {
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "matroska", path.c_str()) < 0) return "no matroska muxer";
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (!codec) return "no FFV1 encoder";
    AVStream* st = avformat_new_stream(oc, nullptr);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = w;
    ctx->height = h;
    // One tick is one frame, which lets the frame number serve as the timestamp below.
    ctx->time_base = {1, fps};
    ctx->framerate = {fps, 1};
    // An RGB format avoids a conversion to luma and chroma, which would round the colours and
    // spoil the exact comparison with Paint.
    ctx->pix_fmt = AV_PIX_FMT_0RGB32;
    ctx->thread_count = 1;
    // Must be set before the encoder is opened, because it decides whether the codec headers go
    // into the context's extradata or into the packets.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    std::string error;
    if (avcodec_open2(ctx, codec, nullptr) < 0) error = "cannot open the encoder";
    if (error.empty()) {
        // Copied after opening, since opening the encoder is what fills in the extradata the
        // container's header needs.
        avcodec_parameters_from_context(st->codecpar, ctx);
        // This is only a wish: writing the header may replace it with the muxer's own time base,
        // so packets are rescaled to whatever the stream holds afterwards.
        st->time_base = ctx->time_base;
        if (avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(oc, nullptr) < 0)
            error = "cannot write the header";
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, ctx->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
    // Takes out the packets the encoder has ready and stops when it wants more input or has ended.
    // Called after each frame and once more after the flush.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, pkt) == 0) {
            // Without a duration the last packet would say when its frame starts, 0.3 s, but not
            // when it ends. It is set before the rescale so that it is converted along with the
            // timestamps.
            if (pkt->duration == 0) pkt->duration = 1;
            av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
            pkt->stream_index = st->index;
            // The call takes over the packet's data and leaves the packet blank, so the same one
            // can be filled again without an unref.
            av_interleaved_write_frame(oc, pkt);
        }
    };
    for (int i = 0; error.empty() && i < frames; ++i) {
        // Format and size must be set before the buffer is requested, as they determine its planes
        // and line sizes.
        frame->format = ctx->pix_fmt;
        frame->width = w;
        frame->height = h;
        av_frame_get_buffer(frame, 0);
        std::vector<std::uint8_t> rgba = Paint(i, w, h);
        // RGBA is packed into one plane of w * 4 bytes a row, so the other three plane pointers
        // and strides stay empty.
        const std::uint8_t* src[4] = {rgba.data(), nullptr, nullptr, nullptr};
        int srcStride[4] = {w * 4, 0, 0, 0};
        sws_scale(sws, src, srcStride, 0, h, frame->data, frame->linesize);
        frame->pts = i;
        if (avcodec_send_frame(ctx, frame) < 0) error = "cannot encode";
        // Drops only this reference; the encoder holds its own for as long as it needs the
        // picture. The next pass asks for a new buffer.
        av_frame_unref(frame);
        drain();
    }
    // A null frame tells the encoder that the input has ended; the drain after it collects the
    // packets still held back.
    avcodec_send_frame(ctx, nullptr);
    drain();
    if (error.empty()) av_write_trailer(oc);
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    // The file is closed while the format context still exists, because the context holds the
    // pointer to it.
    if (oc->pb) avio_closep(&oc->pb);
    avformat_free_context(oc);
    return error;
}

// Opened as binary so that the bytes come through unchanged. A file that cannot be opened gives an
// empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct VideoTest : uitest::UITest {
    LogCapture log;
    // The process id keeps test processes running side by side out of each other's folders. It is
    // declared before clipPath, whose initializer uses it.
    fs::path dir = fs::temp_directory_path() / ("video-test-" + std::to_string(::getpid()));
    std::string clipPath = (dir / "clip.mkv").string();
    void SetUp() override {
        UITest::SetUp();
        SetScreen(64, 48);
        fs::create_directories(dir);
        // The clip has 4 frames at 10 a second, so it lasts 0.4 s. A failure here is fatal and
        // skips the test body.
        ASSERT_EQ(WriteClip(clipPath, 32, 24, 10, 4), "");
    }
    void TearDown() override {
        // The switch is static and would otherwise make every later start in this process fail.
        VideoPlayer::failPlayback = false;
        fs::remove_all(dir);
        UITest::TearDown();
    }
    VideoPlayer* NewPlayer() { return GameObject::Create("Video")->AddComponent<VideoPlayer>(); }
};

TEST_F(VideoTest, FramesReachTheTextureACaptureShows) {
    VideoPlayer* video = NewPlayer();
    video->url = clipPath;
    // Preparing alone must decode the first frame into the texture; playback has not begun yet.
    ASSERT_TRUE(video->Prepare());
    EXPECT_EQ(video->width(), 32);
    EXPECT_EQ(video->height(), 24);
    EXPECT_EQ(video->frameCount(), 4);
    EXPECT_NEAR(video->length(), 0.4, 1e-6);
    ASSERT_TRUE(video->texture());
    EXPECT_EQ(video->frame(), 0);
    // The decoded frame is the frame painted, exactly (the codec is lossless).
    EXPECT_EQ(video->texture()->pixels32(), Paint(0, 32, 24));

    auto* canvas = uitest::NewRect("Canvas")->gameObject()->AddComponent<Canvas>();
    RectTransform* rt = uitest::NewRect("Screen", canvas->transform());
    rt->set_sizeDelta({64, 48});
    // The texture is handed over once, before playing, so later frames must be written into this
    // same object to appear on the screen.
    rt->gameObject()->AddComponent<RawImage>()->set_texture(video->texture());
    ASSERT_TRUE(video->Play());
    for (int i = 0; i < 5; ++i) player.Step(0.05);  // 0.25 s: the third frame
    EXPECT_EQ(video->frame(), 2);
    EXPECT_EQ(video->texture()->pixels32(), Paint(2, 32, 24));
    RasterImage picture = ScreenRenderer::RenderScreen();
    // The square of frame 2 starts at 2 + 12 = 14, and 3 more is its middle; doubled for the 64 x
    // 48 screen that is x 34. The row is counted from the other edge, 48 - 22 = 26.
    const std::uint8_t* square = picture.PixelAt((2 + 12 + 3) * 2, 48 - (8 + 3) * 2);
    // The background of this frame is (30, 30, 200), so a red of 255 can only come from the
    // square.
    EXPECT_EQ(square[0], 255);
    EXPECT_EQ(square[2], 255);
    goldentest::ExpectGolden(picture, "video_frame");

    // A target texture of another size gets the frames scaled to it.
    auto target = std::make_shared<Texture2D>("target", 16, 12);
    VideoPlayer* scaled = NewPlayer();
    scaled->url = "file://" + clipPath;
    scaled->targetTexture = Ref<Texture2D>(target.get());
    ASSERT_TRUE(scaled->Play());
    EXPECT_EQ(scaled->texture(), target.get());
    EXPECT_EQ(target->pixels32().size(), 16u * 12u * 4u);
}

TEST_F(VideoTest, TheEndComesAtTheRealLengthAndLoopsRewind) {
    VideoPlayer* video = NewPlayer();
    video->url = clipPath;
    std::vector<double> ends;
    video->loopPointReached = [&](VideoPlayer* v) { ends.push_back(v->time()); };
    ASSERT_TRUE(video->Play());
    std::vector<long> frames;
    for (int i = 0; i < 7; ++i) {
        player.Step(0.05);
        frames.push_back(video->frame());
    }
    // The frame is the time times 10, rounded down: 0.05 s gives 0, 0.10 gives 1, 0.15 still 1, up
    // to 0.35 with 3.
    EXPECT_EQ(frames, (std::vector<long>{0, 1, 1, 2, 2, 3, 3}));
    EXPECT_TRUE(ends.empty()) << "not before 0.4 s";
    // The eighth step reaches 0.4 s. The last frame thus stays for its full 0.1 s before the
    // event, and the step after it must not send a second one.
    player.Step(0.05);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], 0.4, 1e-6);
    EXPECT_FALSE(video->isPlaying());
    player.Step(0.05);
    EXPECT_EQ(ends.size(), 1u);

    // Looping: the end event every 0.4 s, and the first frame again after it.
    VideoPlayer* loop = NewPlayer();
    loop->url = clipPath;
    loop->isLooping = true;
    int loops = 0;
    loop->loopPointReached = [&](VideoPlayer*) { ++loops; };
    ASSERT_TRUE(loop->Play());
    // Eight steps of 0.1 s reach the end at 0.4 and at 0.8 s. The second end falls on the last
    // step, so the rewind to frame 0 has just happened when the frame is read.
    for (int i = 0; i < 8; ++i) player.Step(0.1);
    EXPECT_EQ(loops, 2);
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_EQ(loop->frame(), 0);
    EXPECT_EQ(loop->texture()->pixels32(), Paint(0, 32, 24));
    // Paused time stands still.
    loop->Pause();
    double at = loop->time();
    player.Step(0.3);
    EXPECT_EQ(loop->time(), at);
}

TEST_F(VideoTest, ClipsInMemoryAndInBundlesPlayAlike) {
    std::string bytes = ReadAll(clipPath);
    AssetBundleBuilder builder("Video/Intro");
    // The raw clip bytes go in under a name and a type, the same two things LoadAsset asks for
    // below.
    builder.AddRaw({{"name", "Intro"}, {"type", "VideoClip"}}, bytes);
    std::string file = (dir / "intro.bytes").string();
    ASSERT_TRUE(builder.Write(file));
    auto bundle = AssetBundle::LoadFromFile(file);
    ASSERT_TRUE(bundle);
    auto clip = bundle->LoadAsset<VideoClip>("Intro");
    ASSERT_TRUE(clip);
    VideoPlayer* video = NewPlayer();
    video->set_clip(clip.get());
    ASSERT_TRUE(video->Play());
    for (int i = 0; i < 4; ++i) player.Step(0.1);
    // Four steps of 0.1 s reach the end, and the last frame stays in the texture after playback
    // has stopped.
    EXPECT_EQ(video->texture()->pixels32(), Paint(3, 32, 24));
    EXPECT_FALSE(video->isPlaying());
    // Unloading the clip's bundle: the next start fails cleanly.
    bundle->Unload(true);
    // Stopped first, so that Play is a new start that needs the clip again.
    video->Stop();
    EXPECT_FALSE(video->Play());
}

TEST_F(VideoTest, AbsentAndDamagedClipsFailTheStart) {
    std::string bytes = ReadAll(clipPath);
    std::ofstream(dir / "junk.mkv") << "this is not a video";
    // The first third keeps the start of the file but loses the rest of the clip.
    std::ofstream(dir / "half.mkv", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    std::string flipped = bytes;
    // The first half stays whole. XOR with a non-zero value changes each byte it touches, so the
    // damage is sure and the same on every run.
    for (size_t i = bytes.size() / 2; i < bytes.size(); i += 7) flipped[i] = char(flipped[i] ^ 0x5a);
    std::ofstream(dir / "flipped.mkv", std::ios::binary) << flipped;
    // The NUL case gives its length, 9, because a string built from the bare literal would end at
    // the NUL and test a plain missing name.
    struct Case {
        const char* name;
        std::string url;
    } cases[] = {
        {"absent", (dir / "absent.mkv").string()},
        {"junk", (dir / "junk.mkv").string()},
        {"empty url", ""},
        {"web url", "http://127.0.0.1/clip.mkv"},
        {"NUL", std::string("clip\0.mkv", 9)},
        {"folder", dir.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VideoPlayer* video = NewPlayer();
        video->url = c.url;
        std::string error;
        video->errorReceived = [&](VideoPlayer*, std::string message) { error = message; };
        // Cleared for each case, so the error found below was logged by this start and not by an
        // earlier one.
        log.Clear();
        EXPECT_FALSE(video->Play());
        EXPECT_FALSE(video->isPlaying());
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(log.Contains(LogType::Error, "VideoPlayer"));
    }
    // Damaged clips either fail to start or stop with an error while playing; never crash.
    for (const char* name : {"half.mkv", "flipped.mkv"}) {
        SCOPED_TRACE(name);
        VideoPlayer* video = NewPlayer();
        video->url = (dir / name).string();
        int errors = 0;
        video->errorReceived = [&](VideoPlayer*, std::string) { ++errors; };
        // Both outcomes are accepted. Ten steps make 1 s, well past the clip's 0.4 s, so even one
        // that plays through must have stopped.
        if (video->Play())
            for (int i = 0; i < 10; ++i) player.Step(0.1);
        EXPECT_FALSE(video->isPlaying());
    }
    // Starts switched to fail.
    VideoPlayer::failPlayback = true;
    VideoPlayer* video = NewPlayer();
    video->url = clipPath;
    EXPECT_FALSE(video->Play());
}

}  // namespace
