/*
 * Opens a clip from a file or from memory and hands out its pictures in time order. Both open
 * calls build a State and pass through State::Open, which picks the stream, starts the codec,
 * measures the clip by reading its packets and seeks back to the start. FrameAt then pulls frames
 * through DecodeNext and keeps two: the one on show and the next one waiting for its time. A
 * failed open drops the State, so a non-null s_ means a clip that is ready to decode. Decoding
 * runs forward; going back in time takes a Rewind.
 */
#include "engine/video/video_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace engine {

namespace {

// Cap on the picture packets counted by Open. A longer clip would report this as its frame count,
// with its length measured up to that packet.
constexpr long kMaxScannedPackets = 10'000'000;

// FFmpeg's own console output is off: failures reach the player's error event and the console log.
void QuietLibraries() {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// Owns the FFmpeg objects of one open clip. It is also the opaque pointer of the memory reader, so
// it must stay at one address while `io` exists; the unique_ptr that holds it sees to that.
struct VideoDecoder::State {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    std::shared_ptr<const std::string> bytes;
    std::int64_t position = 0;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* shown = nullptr;
    AVFrame* pending = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    double timeBase = 0;
    std::int64_t start = 0;
    double length = 0, frameRate = 0;
    long frames = 0;
    long shownIndex = -1;
    bool shownValid = false, pendingValid = false, flushed = false;

    // Also runs after a half-finished open, so members may still be null; the free functions
    // accept that. The format context is closed before the I/O context it reads through. The
    // buffer is taken from io->buffer, not from the pointer first allocated, because the library
    // may have replaced it.
    ~State() {
        sws_freeContext(scaler);
        av_frame_free(&shown);
        av_frame_free(&pending);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    static int Read(void* opaque, std::uint8_t* buf, int size) {
        auto* s = static_cast<State*>(opaque);
        auto left = static_cast<std::int64_t>(s->bytes->size()) - s->position;
        // FFmpeg expects the end of the data as AVERROR_EOF, not as a count of 0.
        if (left <= 0) return AVERROR_EOF;
        int n = static_cast<int>(std::min<std::int64_t>(left, size));
        std::memcpy(buf, s->bytes->data() + s->position, static_cast<std::size_t>(n));
        s->position += n;
        return n;
    }
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* s = static_cast<State*>(opaque);
        auto size = static_cast<std::int64_t>(s->bytes->size());
        // A size query, which must leave the position alone.
        if (whence & AVSEEK_SIZE) return size;
        std::int64_t to = -1;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: to = offset; break;
            case SEEK_CUR: to = s->position + offset; break;
            case SEEK_END: to = size + offset; break;
            default: return -1;
        }
        // Standing exactly at the end is allowed, and the next Read then reports the end. A
        // refused seek leaves the position unchanged.
        if (to < 0 || to > size) return -1;
        s->position = to;
        return to;
    }

    // The next decoded frame of the stream into `frame`; false at the end. Throws on a decoding error.
    bool DecodeNext(AVFrame* frame, std::string& error) {
        // Asks the codec for a frame first and feeds it a packet only when it answers EAGAIN,
        // since one packet may yield no frame or several. False with `error` still empty means the
        // end; false with text means a failure. Callers must therefore pass in an empty `error`.
        while (true) {
            int r = avcodec_receive_frame(codec, frame);
            if (r == 0) return true;
            if (r == AVERROR_EOF) return false;
            if (r != AVERROR(EAGAIN)) {
                error = "the picture cannot be decoded (" + AvError(r) + ")";
                return false;
            }
            if (flushed) return false;
            r = av_read_frame(format, packet);
            if (r < 0) {
                flushed = true;
                // The null packet puts the codec in draining mode, so frames it still holds back
                // for reordering come out before the end is reported. `flushed` makes sure it is
                // sent once.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                int sent = avcodec_send_packet(codec, packet);
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    av_packet_unref(packet);
                    error = "the picture cannot be decoded (" + AvError(sent) + ")";
                    return false;
                }
            }
            // Packets of other streams, such as sound, are dropped here too; each packet read has
            // to be released before the next read.
            av_packet_unref(packet);
        }
    }

    // Time since the start of the stream: with a time base of 1/90000 and start 3000, a stamp of
    // 93000 gives 1.0. A frame with no stamp counts as 0, so FrameAt takes it as due at once for
    // any time from 0 on.
    double Seconds(const AVFrame* f) const {
        std::int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (pts == AV_NOPTS_VALUE) return 0;
        return double(pts - start) * timeBase;
    }

    bool SeekToStart(std::string& error) {
        int r = av_seek_frame(format, stream, start, AVSEEK_FLAG_BACKWARD);
        // Second attempt, through the newer seek call, accepting any position up to the start.
        if (r < 0) r = avformat_seek_file(format, stream, INT64_MIN, start, start, 0);
        if (r < 0) {
            error = "cannot return to the first frame (" + AvError(r) + ")";
            return false;
        }
        // The codec must forget the frames of the old position, and after draining it takes
        // packets again only once it is flushed. The fields below are reset to match: shownIndex
        // goes to -1 so that the first frame shown becomes 0.
        avcodec_flush_buffers(codec);
        flushed = false;
        pendingValid = shownValid = false;
        shownIndex = -1;
        return true;
    }

    // Shared by both open calls. For a clip in memory `format` is already set up with its reader
    // and `url` is null. On failure the caller drops the whole State, so nothing is released here.
    bool Open(const char* url, AVDictionary** options, std::string& error) {
        QuietLibraries();
        int r = avformat_open_input(&format, url, nullptr, options);
        if (r < 0) {
            error = "not a video file (" + AvError(r) + ")";
            return false;
        }
        if ((r = avformat_find_stream_info(format, nullptr)) < 0) {
            error = "not a video file (" + AvError(r) + ")";
            return false;
        }
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) {
            error = "no picture the host can decode";
            return false;
        }
        AVStream* st = format->streams[stream];
        codec = avcodec_alloc_context3(decoder);
        packet = av_packet_alloc();
        shown = av_frame_alloc();
        pending = av_frame_alloc();
        if (!codec || !packet || !shown || !pending) {
            error = "out of memory";
            return false;
        }
        r = avcodec_parameters_to_context(codec, st->codecpar);
        codec->thread_count = 1;  // frames come out the same on every machine
        if (r >= 0) r = avcodec_open2(codec, decoder, nullptr);
        if (r < 0) {
            error = "the picture cannot be decoded (" + AvError(r) + ")";
            return false;
        }
        // Checked before any frame is decoded, so an oversized clip is turned down at opening.
        if (codec->width <= 0 || codec->height <= 0 || codec->width > kMaxSide || codec->height > kMaxSide) {
            error = "a picture of " + std::to_string(codec->width) + " x " + std::to_string(codec->height) +
                    " pixels is not supported (at most " + std::to_string(kMaxSide) + " a side)";
            return false;
        }
        timeBase = av_q2d(st->time_base);
        // Written as a negation so that NaN, which 0/0 gives, is refused as well.
        if (!(timeBase > 0)) {
            error = "the clip has no time base";
            return false;
        }
        start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        AVRational rate = av_guess_frame_rate(format, st, nullptr);
        frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        // The real length: the end of the last packet, read without decoding; the container's own
        // figure is only a claim.
        std::int64_t end = start;
        long count = 0;
        while (count < kMaxScannedPackets && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && packet->pts != AV_NOPTS_VALUE) {
                // A packet without a duration is given one frame's worth of ticks: at 25 frames a
                // second and a time base of 1/90000 that is 0.04 * 90000 = 3600. With no known
                // frame rate it adds nothing.
                std::int64_t duration = packet->duration > 0 ? packet->duration
                                        : frameRate > 0 ? std::int64_t(std::llround(1.0 / frameRate / timeBase))
                                                        : 0;
                // Packets come in decoding order, so the last one read need not be the last one
                // shown; hence the maximum.
                end = std::max(end, packet->pts + duration);
                ++count;
            }
            av_packet_unref(packet);
        }
        if (count == 0) {
            error = "the clip holds no picture";
            return false;
        }
        frames = count;
        length = double(end - start) * timeBase;
        // The scan has used up the input, so decoding must go back to the start first.
        return SeekToStart(error);
    }
};

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::OpenFile(const std::string& path, std::string& error) {
    s_ = std::make_unique<State>();
    // A NUL inside the path would cut it short at c_str(), and a different file would be opened.
    if (path.empty() || path.find('\0') != std::string::npos) {
        error = "no file named";
        s_.reset();
        return false;
    }
    AVDictionary* options = nullptr;
    // Limits the protocols FFmpeg may use for this input to "file". The "file:" prefix below makes
    // a path that looks like a URL be read as a file name.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    bool ok = s_->Open(("file:" + path).c_str(), &options, error);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (!ok) s_.reset();
    return ok;
}

bool VideoDecoder::OpenMemory(std::shared_ptr<const std::string> bytes, std::string& error) {
    s_ = std::make_unique<State>();
    if (!bytes || bytes->empty()) {
        error = "the clip holds no data";
        s_.reset();
        return false;
    }
    // Keeps the bytes alive for as long as Read can be called, even if the clip itself goes away.
    s_->bytes = std::move(bytes);
    constexpr int kBuffer = 64 * 1024;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBuffer));
    s_->format = avformat_alloc_context();
    if (buffer) s_->io = avio_alloc_context(buffer, kBuffer, 0, s_.get(), &State::Read, nullptr, &State::Seek);
    if (!buffer || !s_->io || !s_->format) {
        // Once the I/O context exists it holds the buffer and ~State frees it; until then the
        // buffer has to be freed here.
        if (!s_->io) av_free(buffer);
        error = "out of memory";
        s_.reset();
        return false;
    }
    s_->format->pb = s_->io;
    // Tells FFmpeg that the reader is ours, so closing the format leaves `io` for ~State to free.
    s_->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    bool ok = s_->Open(nullptr, nullptr, error);
    if (!ok) s_.reset();
    return ok;
}

int VideoDecoder::width() const { return s_ ? s_->codec->width : 0; }
int VideoDecoder::height() const { return s_ ? s_->codec->height : 0; }
double VideoDecoder::length() const { return s_ ? s_->length : 0; }
double VideoDecoder::frameRate() const { return s_ ? s_->frameRate : 0; }
long VideoDecoder::frameCount() const { return s_ ? s_->frames : 0; }

bool VideoDecoder::Rewind(std::string& error) { return s_ && s_->SeekToStart(error); }

bool VideoDecoder::FrameAt(double seconds, int width, int height, std::vector<std::uint8_t>& rgba, long& frameIndex,
                           std::string& error) {
    if (!s_) {
        error = "no clip is open";
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        error = "the picture asked for is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return false;
    }
    State& s = *s_;
    // Moves on while the waiting frame is due. With frames at 0, 0.04 and 0.08, asking for 0.05
    // shows frame 1 and leaves the third waiting. A time earlier than the shown frame changes
    // nothing.
    while (true) {
        if (!s.pendingValid) {
            if (!s.DecodeNext(s.pending, error)) {
                if (!error.empty()) return false;
                break;  // the end: the last frame stays
            }
            s.pendingValid = true;
        }
        // The first frame is taken whatever its time, so there is a picture to show. The small
        // margin keeps rounding from holding back a frame due exactly now.
        if (s.shownValid && s.Seconds(s.pending) > seconds + 1e-9) break;
        // av_frame_move_ref overwrites its target without releasing it, so the old picture must be
        // released first.
        av_frame_unref(s.shown);
        av_frame_move_ref(s.shown, s.pending);
        s.pendingValid = false;
        s.shownValid = true;
        ++s.shownIndex;
    }
    if (!s.shownValid) {
        error = "the clip gave no picture";
        return false;
    }
    const AVFrame* f = s.shown;
    // Reuses the scaler while sizes and formats stay the same and replaces it otherwise. The
    // source size comes from the frame, as it can change within a stream.
    s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), width, height,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler) {
        error = "the picture's pixel format cannot be converted";
        return false;
    }
    // Four bytes a pixel in packed rows; widened to size_t before multiplying.
    rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    std::uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides);
    frameIndex = s.shownIndex;
    return true;
}

}  // namespace engine
