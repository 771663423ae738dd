// The video file: its container (chosen by the name's extension: MP4 with
// H.264 and AAC, WebM with VP9 and Opus, Matroska with H.264 and AAC), its
// two encoders, and the index written when it is finished.
#pragma once

#include <cstdint>
#include <string>

#include "platform/record/module/Encoders.h"
#include "platform/record/module/OutputFile.h"

struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace platform::record {

class Container {
public:
    Container() = default;
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Writes `path`, for frames of `sourceWidth` x `sourceHeight` pixels,
    // as a video of `width` x `height`. False with Error() set.
    bool Open(const std::string& path, int sourceWidth, int sourceHeight, int width, int height);
    bool WriteFrame(const std::uint32_t* pixels, int pitchBytes, std::int64_t startMs, std::int64_t durationMs);
    // Stereo frames of sound, each following the last.
    bool WriteSound(const std::int16_t* samples, int frames);
    int SoundPacketFrames() const { return audio.FrameSize(); }
    // Empties the encoders (unless writing failed) and writes the index.
    // False with Error() set when the file is not complete. Safe to repeat.
    bool Finish();

    const std::string& Error() const { return error; }
    // True once the index is in the file: it plays, to its last frame.
    bool Playable() const { return playable; }
    // The video so far, as it stands in the file.
    long FramesWritten() const { return framesWritten; }
    std::int64_t VideoEndMs() const { return videoEndMs; }

private:
    bool Fail(const std::string& text);
    bool Stop(const std::string& text);
    std::string WriteFailure(int result) const;
    bool WritePackets(Encoder& encoder, AVStream* stream);
    bool WritePacket(AVPacket* packet, AVStream* stream);

    OutputFile file;
    AVFormatContext* format = nullptr;
    VideoEncoder video;
    AudioEncoder audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVPacket* packet = nullptr;
    bool open = false;
    bool headerWritten = false;
    bool playable = false;
    bool stopped = false; // no more packets go to the file
    std::string error;
    std::int64_t bytesGiven = 0;
    long packetsGiven = 0;
    long framesWritten = 0;
    std::int64_t videoEndMs = 0;
};

} // namespace platform::record
