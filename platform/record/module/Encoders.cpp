/*
 * Wraps libav's send and receive calls for pictures and for sound. Create allocates a context, the
 * derived class fills it in, and OpenContext starts it; from then on Encode converts its input
 * into one reused AVFrame and sends it, and the caller calls Receive until it returns false. Video
 * timestamps are the caller's milliseconds, and a queue of durations matches them to the packets
 * coming out; sound timestamps are counted here in samples. Drain ends the input and must come
 * after the last Encode.
 */
#include "platform/record/module/Encoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/record/module/Host.h"
#include "platform/record/module/Timeline.h"

namespace platform::record {
namespace {

// A keyframe every two seconds of the piece's pace, so a player can seek.
constexpr int kKeyframeEvery = 40;
constexpr int kMaxEncoderThreads = 4;

int EncoderThreads()
{
    // May be 0 when the number is unknown, which the clamp turns into 1; 16 processors give 4.
    const unsigned processors = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp<unsigned>(processors, 1, kMaxEncoderThreads));
}

// Settings that keep up with the piece on two cores, at a quality where a
// frame of the video is hard to tell from the frame shown, and that give one
// packet per frame, in order (no reordered frames).
void SetVideoOptions(AVCodecContext* context)
{
    if (std::strcmp(context->codec->name, "libx264") == 0) {
        av_opt_set(context->priv_data, "preset", "veryfast", 0);
        av_opt_set(context->priv_data, "crf", "18", 0);
    } else {
        av_opt_set(context->priv_data, "deadline", "realtime", 0);
        av_opt_set(context->priv_data, "cpu-used", "8", 0);
        av_opt_set(context->priv_data, "crf", "24", 0);
        av_opt_set(context->priv_data, "row-mt", "1", 0);
        // No lookahead: the encoder does not hold frames back to plan ahead.
        av_opt_set(context->priv_data, "lag-in-frames", "0", 0);
        // For libvpx a bit rate of zero beside a crf means constant quality; otherwise the rate
        // would act as a cap.
        context->bit_rate = 0;
    }
}

} // namespace

std::string LibavErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The result can be ignored: for a code it does not know, av_strerror still writes a generic
    // text.
    av_strerror(code, text, sizeof text);
    return text;
}

Encoder::~Encoder()
{
    avcodec_free_context(&context);
}

bool Encoder::Create(const char* name, std::string* error)
{
    // Looked up by name and not by codec id, so that the private options set later fit this very
    // encoder. Null when libav was built without it.
    codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        *error = std::string("no ") + name + " encoder";
        return false;
    }
    context = avcodec_alloc_context3(codec);
    if (!context) {
        *error = "out of memory";
        return false;
    }
    return true;
}

bool Encoder::OpenContext(std::string* error)
{
    // Stands in for an encoder that cannot start (little memory, few
    // processes): the video encoders refuse a time base of zero.
    if (FaultActive("record.OpenEncoder", nullptr))
        context->time_base = AVRational{0, 1};
    const int result = avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        *error = std::string("cannot start the ") + codec->name + " encoder: " + LibavErrorText(result);
        return false;
    }
    return true;
}

bool Encoder::Send(const AVFrame* input, std::string* error)
{
    // A null `input` starts draining. AVERROR_EOF means the encoder is draining already, so a
    // repeated Drain succeeds. EAGAIN counts as a failure, hence packets have to be received until
    // none is left before the next send.
    const int result = avcodec_send_frame(context, input);
    if (result < 0 && result != AVERROR_EOF) {
        *error = std::string(codec->name) + " failed: " + LibavErrorText(result);
        return false;
    }
    return true;
}

bool Encoder::Receive(AVPacket* packet, std::string* error)
{
    const int result = avcodec_receive_packet(context, packet);
    if (result == 0)
        return true;
    // EAGAIN (more input needed) and EOF (fully drained) are normal ends of the caller's loop and
    // leave `error` untouched, so it must be empty beforehand to tell them from a failure.
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        *error = std::string(codec->name) + " failed: " + LibavErrorText(result);
    return false;
}

bool Encoder::Drain(std::string* error)
{
    return Send(nullptr, error);
}

VideoEncoder::~VideoEncoder()
{
    sws_freeContext(scaler);
    av_frame_free(&picture);
}

bool VideoEncoder::Open(const char* name, int sourceWidth, int sourceHeight, int width, int height,
                        bool globalHeader, std::string* error)
{
    if (!Create(name, error))
        return false;
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is a millisecond, so `startMs` serves as the timestamp unchanged.
    context->time_base = AVRational{1, 1000};
    // About 19.6 frames a second, a hint for the encoder; the real timing comes from each frame's
    // pts. At 51 ms a frame, 40 frames between keyframes make 2.04 seconds.
    context->framerate = AVRational{1000, 51};
    context->gop_size = kKeyframeEvery;
    // Without B-frames packets leave in the order of their frames, which the matching of durations
    // in Receive relies on.
    context->max_b_frames = 0;
    context->thread_count = EncoderThreads();
    // These tags tell a player how to turn the picture back into RGB, so they must agree with the
    // conversion set up for the scaler below.
    context->color_range = AVCOL_RANGE_MPEG;
    context->colorspace = AVCOL_SPC_SMPTE170M;
    context->color_primaries = AVCOL_PRI_SMPTE170M;
    context->color_trc = AVCOL_TRC_SMPTE170M;
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    SetVideoOptions(context);
    if (!OpenContext(error))
        return false;
    picture = av_frame_alloc();
    if (!picture) {
        *error = "out of memory";
        return false;
    }
    picture->format = context->pix_fmt;
    picture->width = width;
    picture->height = height;
    picture->color_range = context->color_range;
    picture->colorspace = context->colorspace;
    if (av_frame_get_buffer(picture, 0) < 0) {
        *error = "out of memory";
        return false;
    }
    // Kept because sws_scale is told the number of source rows on each call.
    sourceRows = sourceHeight;
    scaler = sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUV420P,
                            SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    if (!scaler) {
        *error = "cannot convert the frames for the encoder";
        return false;
    }
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    // Full-range RGB in (1), limited-range YUV out (0), both with BT.601 coefficients. Brightness
    // stays at 0, and 1 << 16 is 1.0 in 16.16 fixed point for contrast and saturation.
    sws_setColorspaceDetails(scaler, bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
    return true;
}

bool VideoEncoder::Encode(const std::uint32_t* pixels, int pitchBytes, std::int64_t startMs,
                          std::int64_t durationMs, std::string* error)
{
    // The encoder may still hold a reference to the last picture; this gives us a fresh buffer
    // then, instead of drawing over a frame not yet encoded.
    if (av_frame_make_writable(picture) < 0) {
        *error = "out of memory";
        return false;
    }
    const std::uint8_t* planes[1] = {reinterpret_cast<const std::uint8_t*>(pixels)};
    const int pitches[1] = {pitchBytes};
    sws_scale(scaler, planes, pitches, 0, sourceRows, picture->data, picture->linesize);
    picture->pts = startMs;
    durations.emplace_back(startMs, durationMs);
    return Send(picture, error);
}

bool VideoEncoder::Receive(AVPacket* packet, std::string* error)
{
    if (!Encoder::Receive(packet, error))
        return false;
    // Entries older than the packet belong to frames that gave no packet. With starts 0, 51 and
    // 102 queued, a packet at 102 drops the first two and takes the third's duration. This needs
    // starts that rise from frame to frame. Without a match the packet keeps the duration it came
    // with.
    while (!durations.empty() && durations.front().first < packet->pts)
        durations.pop_front();
    if (!durations.empty() && durations.front().first == packet->pts) {
        packet->duration = durations.front().second;
        durations.pop_front();
    }
    return true;
}

AudioEncoder::~AudioEncoder()
{
    swr_free(&converter);
    av_frame_free(&block);
}

bool AudioEncoder::Open(const char* name, bool globalHeader, std::string* error)
{
    if (!Create(name, error))
        return false;
    context->sample_rate = kSoundRate;
    // The first format the encoder lists, or 16-bit samples when it lists none; the converter
    // below bridges the difference from the input.
    context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&context->ch_layout, &stereo);
    context->bit_rate = codec->id == AV_CODEC_ID_AAC ? 192000 : 128000;
    // One tick is one stereo frame, so timestamps advance by the number of samples sent.
    context->time_base = AVRational{1, kSoundRate};
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!OpenContext(error))
        return false;
    block = av_frame_alloc();
    if (!block) {
        *error = "out of memory";
        return false;
    }
    block->format = context->sample_fmt;
    block->sample_rate = kSoundRate;
    // Valid just now: opening the context is what fills in its frame_size. The buffer allocated
    // from this count holds the largest block Encode may fill.
    block->nb_samples = FrameSize();
    av_channel_layout_copy(&block->ch_layout, &context->ch_layout);
    if (av_frame_get_buffer(block, 0) < 0) {
        *error = "out of memory";
        return false;
    }
    // The rate is the same on both sides, so the converter changes only the sample format and
    // holds nothing back. Encode counts on that when it expects as many frames out as it put in.
    if (swr_alloc_set_opts2(&converter, &context->ch_layout, context->sample_fmt, kSoundRate, &stereo,
                            AV_SAMPLE_FMT_S16, kSoundRate, 0, nullptr) < 0 ||
        swr_init(converter) < 0) {
        *error = "cannot convert the sound for the encoder";
        return false;
    }
    return true;
}

int AudioEncoder::FrameSize() const
{
    // Zero means that the encoder takes blocks of any length; 1024 is then our own choice. The
    // context must exist.
    return context->frame_size > 0 ? context->frame_size : 1024;
}

bool AudioEncoder::Encode(const std::int16_t* samples, int frames, std::string* error)
{
    // Back to the full size before the call below, which copies into a buffer of this many samples
    // when the encoder still holds the old one. A short block may have lowered it.
    block->nb_samples = FrameSize();
    if (av_frame_make_writable(block) < 0) {
        *error = "out of memory";
        return false;
    }
    const auto* input = reinterpret_cast<const std::uint8_t*>(samples);
    const int converted = swr_convert(converter, block->data, frames, &input, frames);
    if (converted != frames) {
        *error = "cannot convert the sound for the encoder";
        return false;
    }
    // An encoder that takes only whole packets ends on silence.
    if (frames < FrameSize() && !(codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
        av_samples_set_silence(block->data, frames, FrameSize() - frames, context->ch_layout.nb_channels,
                               context->sample_fmt);
    else
        block->nb_samples = frames;
    // With a frame size of 1024, a last block of 300 advances the time by 1024 when padded with
    // silence, by 300 when sent short.
    block->pts = nextPts;
    nextPts += block->nb_samples;
    return Send(block, error);
}

} // namespace platform::record
