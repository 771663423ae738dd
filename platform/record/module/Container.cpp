/*
 * Encodes frames and sound and muxes them into one file. Open puts a format context on top of an
 * OutputFile, starts both encoders and writes the header; WriteFrame and WriteSound then feed an
 * encoder and move the packets it has ready into the muxer. Disk space for a packet and for the
 * index is reserved before the packet goes in, so that Finish can still write the trailer after a
 * failure. A failed write sets `stopped`, which turns later frames and sound away, while `error`
 * keeps the first reason.
 */
#include "platform/record/module/Container.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <cstring>

namespace platform::record {
namespace {

// What the file needs beyond the packets' own bytes, set aside before each
// packet goes in: the container's framing of a packet, its entry in the
// index, and the index's fixed part. Generous for MP4 and Matroska alike.
constexpr std::int64_t kFramingPerPacket = 32;
constexpr std::int64_t kIndexPerPacket = 32;
constexpr std::int64_t kIndexFixed = 64 * 1024;

struct Codecs {
    const char* video;
    const char* audio;
};

Codecs CodecsFor(const AVOutputFormat* container)
{
    if (std::strcmp(container->name, "webm") == 0)
        return {"libvpx-vp9", "libopus"};
    return {"libx264", "aac"};
}

} // namespace

Container::~Container()
{
    // The body runs before the members are destroyed, so the encoders and the file are still there
    // to be emptied and closed.
    Finish();
}

bool Container::Fail(const std::string& text)
{
    // The first reason stays: later failures are often just its consequences.
    if (error.empty())
        error = text;
    return false;
}

// Nothing more goes to the file.
bool Container::Stop(const std::string& text)
{
    stopped = true;
    return Fail(text);
}

// The disk's own reason where the file failed under the muxer, else libav's.
std::string Container::WriteFailure(int result) const
{
    return file.WriteError().empty() ? LibavErrorText(result) : file.WriteError();
}

bool Container::Open(const std::string& path, int sourceWidth, int sourceHeight, int width, int height)
{
    if (avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()) < 0 || !format)
        return Fail("not a video file name");
    std::string reason;
    if (!file.Open(path, &reason))
        return Fail(reason);
    format->pb = file.Io();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Set before the encoders start, so that Finish closes the file even when a later step here
    // fails.
    open = true;
    const Codecs codecs = CodecsFor(format->oformat);
    // Must be known before the encoders open, as it decides whether they put their headers in the
    // context's extradata, which is copied to the streams below.
    const bool globalHeader = (format->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    if (!video.Open(codecs.video, sourceWidth, sourceHeight, width, height, globalHeader, &reason) ||
        !audio.Open(codecs.audio, globalHeader, &reason))
        return Stop(reason);
    videoStream = avformat_new_stream(format, nullptr);
    audioStream = avformat_new_stream(format, nullptr);
    packet = av_packet_alloc();
    if (!videoStream || !audioStream || !packet ||
        avcodec_parameters_from_context(videoStream->codecpar, video.Context()) < 0 ||
        avcodec_parameters_from_context(audioStream->codecpar, audio.Context()) < 0)
        return Stop("out of memory");
    // Just a wish: avformat_write_header may pick another time base, which is why WritePacket
    // rescales.
    videoStream->time_base = video.Context()->time_base;
    audioStream->time_base = audio.Context()->time_base;
    if (!file.Reserve(kIndexFixed, &reason))
        return Stop(reason);
    const int result = avformat_write_header(format, nullptr);
    if (result < 0)
        return Stop(WriteFailure(result));
    headerWritten = true;
    bytesGiven = avio_tell(format->pb);
    return true;
}

bool Container::WritePacket(AVPacket* out, AVStream* stream)
{
    Encoder& encoder = stream == videoStream ? static_cast<Encoder&>(video) : static_cast<Encoder&>(audio);
    // Read now, because rescaling changes them and the muxer leaves the packet blank. For video
    // they are milliseconds, the unit of its encoder's time base.
    const std::int64_t startMs = out->pts;
    const std::int64_t durationMs = out->duration;
    const std::int64_t size = out->size;
    std::string reason;
    // Room for this packet, everything before it, and the index of them all.
    const std::int64_t needed = bytesGiven + size + kFramingPerPacket + kIndexFixed + (packetsGiven + 1) * kIndexPerPacket;
    // With 1000 bytes given in 9 packets, a packet of 5000 needs 1000 + 5000 + 32 + 65536 + 10 *
    // 32 = 71888 bytes.
    if (!file.Reserve(needed, &reason)) {
        av_packet_unref(out);
        return Stop(reason);
    }
    av_packet_rescale_ts(out, encoder.Context()->time_base, stream->time_base);
    out->stream_index = stream->index;
    const int result = av_interleaved_write_frame(format, out);
    if (result < 0)
        return Stop(WriteFailure(result));
    // An estimate and not the file's position: the muxer may still hold packets back to interleave
    // them.
    bytesGiven += size + kFramingPerPacket;
    ++packetsGiven;
    if (stream == videoStream) {
        ++framesWritten;
        videoEndMs = startMs + durationMs;
    }
    return true;
}

bool Container::WritePackets(Encoder& encoder, AVStream* stream)
{
    std::string reason;
    while (encoder.Receive(packet, &reason)) {
        if (!WritePacket(packet, stream))
            return false;
    }
    // Receive returns false both when no packet is ready and on a failure; just the failure leaves
    // a reason.
    return reason.empty() || Fail(reason);
}

bool Container::WriteFrame(const std::uint32_t* pixels, int pitchBytes, std::int64_t startMs, std::int64_t durationMs)
{
    if (!open || stopped)
        return false;
    std::string reason;
    if (!video.Encode(pixels, pitchBytes, startMs, durationMs, &reason))
        return Stop(reason);
    return WritePackets(video, videoStream);
}

bool Container::WriteSound(const std::int16_t* samples, int frames)
{
    if (!open || stopped)
        return false;
    std::string reason;
    if (!audio.Encode(samples, frames, &reason))
        return Stop(reason);
    return WritePackets(audio, audioStream);
}

bool Container::Finish()
{
    if (open) {
        open = false;
        std::string reason;
        if (!stopped) {
            // When WritePackets fails it has already recorded the error, so the empty `reason`
            // passed to Fail changes nothing.
            if (!video.Drain(&reason) || !WritePackets(video, videoStream) || !audio.Drain(&reason) ||
                !WritePackets(audio, audioStream))
                Fail(reason);
        }
        // The index goes in even after a failure: the space set aside for it
        // keeps what was written playable.
        const int result = headerWritten ? av_write_trailer(format) : AVERROR(EINVAL);
        // Without a header no trailer is tried, and Open has already recorded why.
        if (headerWritten && result < 0)
            Fail(WriteFailure(result));
        const bool closed = file.Close(&reason);
        if (!closed)
            Fail(reason);
        // Independent of `error`: a recording cut short by a full disk can still be playable.
        playable = headerWritten && result >= 0 && closed;
        // Close has freed the I/O context, so the pointer would dangle.
        format->pb = nullptr;
        headerWritten = false;
    }
    // Reached even when Open failed early; these calls accept null. The streams belong to the
    // format context and go with it.
    av_packet_free(&packet);
    avformat_free_context(format);
    format = nullptr;
    videoStream = nullptr;
    audioStream = nullptr;
    return error.empty();
}

} // namespace platform::record
