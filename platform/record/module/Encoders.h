// The recording's encoders: the picture (H.264 or VP9, 4:2:0, scaled
// smoothly when the video's size is not the frame's) and the sound (AAC or
// Opus, 48000 stereo frames a second).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace platform::record {

// libav's words for its error `code`.
std::string LibavErrorText(int code);

class Encoder {
public:
    Encoder() = default;
    virtual ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    AVCodecContext* Context() const { return context; }
    // The next packet, in the context's time base. False when none is ready
    // (or, after Drain, none is left); `error` is set on a failure.
    virtual bool Receive(AVPacket* packet, std::string* error);
    // No more input: the packets still inside come out.
    bool Drain(std::string* error);

protected:
    // Finds the encoder `name` and makes its context; false with `error` set.
    bool Create(const char* name, std::string* error);
    bool OpenContext(std::string* error);
    bool Send(const AVFrame* input, std::string* error);

    // Kept apart from the context, which forgets it when opening fails.
    const AVCodec* codec = nullptr;
    AVCodecContext* context = nullptr;
};

class VideoEncoder : public Encoder {
public:
    ~VideoEncoder() override;
    // `globalHeader`: the container keeps the stream's headers itself.
    bool Open(const char* name, int sourceWidth, int sourceHeight, int width, int height, bool globalHeader,
              std::string* error);
    // One frame (X8R8G8B8 rows `pitchBytes` apart), shown from `startMs` for
    // `durationMs` milliseconds.
    bool Encode(const std::uint32_t* pixels, int pitchBytes, std::int64_t startMs, std::int64_t durationMs,
                std::string* error);
    // Packets carry the duration of their frame.
    bool Receive(AVPacket* packet, std::string* error) override;

private:
    SwsContext* scaler = nullptr;
    int sourceRows = 0;
    AVFrame* picture = nullptr;
    std::deque<std::pair<std::int64_t, std::int64_t>> durations; // start, duration of frames inside
};

class AudioEncoder : public Encoder {
public:
    ~AudioEncoder() override;
    bool Open(const char* name, bool globalHeader, std::string* error);
    // The encoder's own number of stereo frames per packet.
    int FrameSize() const;
    // `frames` stereo frames, at most FrameSize(); fewer only for the last.
    bool Encode(const std::int16_t* samples, int frames, std::string* error);

private:
    SwrContext* converter = nullptr;
    AVFrame* block = nullptr;
    std::int64_t nextPts = 0;
};

} // namespace platform::record
