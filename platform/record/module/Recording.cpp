#include "platform/record/module/Recording.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/record/module/Container.h"
#include "platform/record/module/Host.h"
#include "platform/record/module/Queue.h"
#include "platform/record/module/Timeline.h"

namespace platform::record {
namespace {

// Eight frames (under half a second of the piece) and five seconds of sound
// may wait for the encoders.
constexpr int kFrameSlots = 8;
constexpr int kSoundSlots = 240;
constexpr int kSoundSlotFrames = 1024;

struct Recording {
    // A recording still running when the process ends is finished too.
    ~Recording()
    {
        if (!worker.joinable())
            return;
        queue.Close();
        worker.join();
    }

    std::string path;
    int width = 0;
    int height = 0;
    Queue queue;
    std::thread worker;
    long framesLeftOut = 0; // on the real clock, for want of room in the queue
    // The worker's results, read once it has ended.
    long frames = 0;
    std::int64_t durationMs = 0;
    std::string failure;
};

std::unique_ptr<Recording> current;

std::string Seconds(std::int64_t milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(milliseconds) / 1000.0);
    return text;
}

// The worker's side: frames wait one step, until the next one tells how long
// they were on screen; sound goes to the encoder in whole packets as far as
// the video in the file reaches, and at the end exactly to the video's end.
class Worker {
public:
    explicit Worker(Recording& recording) : recording(recording), queue(recording.queue) {}

    void Run()
    {
        for (Queue::Item item = queue.Pop(); item.kind != Queue::Kind::End; item = queue.Pop()) {
            if (item.kind == Queue::Kind::Sound)
                TakeSound(item);
            else
                TakeFrame(item);
        }
        End();
    }

private:
    void TakeSound(Queue::Item item)
    {
        const SoundSlot& sound = queue.Sound(item.slot);
        if (!failed)
            timeline.AddSound(sound.tapStart, sound.firstFrame, sound.samples.data(), sound.frames);
        queue.Release(item);
        WriteSound(false);
    }

    void TakeFrame(Queue::Item item)
    {
        if (!failed && !opened)
            Open();
        if (failed) {
            queue.Release(item);
            return;
        }
        FrameTime settled;
        if (timeline.FrameShown(queue.Frame(item.slot).shownAt, &settled))
            WriteHeld(settled);
        held = item;
        WriteSound(false);
    }

    void Open()
    {
        opened = true;
        if (!container.Open(recording.path, queue.FrameWidth(), queue.FrameHeight(), recording.width,
                            recording.height))
            Stop();
    }

    void WriteHeld(const FrameTime& time)
    {
        const FrameSlot& frame = queue.Frame(held.slot);
        const int pitch = queue.FrameWidth() * static_cast<int>(sizeof(std::uint32_t));
        if (!container.WriteFrame(frame.pixels.data(), pitch, time.start, time.duration))
            Stop();
        queue.Release(held);
        held = Queue::Item{};
    }

    // Whole packets, never past the video already in the file (so a file cut
    // short ends with both together); at the end, all.
    void WriteSound(bool end)
    {
        if (failed || !opened)
            return;
        const int packet = container.SoundPacketFrames();
        const std::int64_t limit =
            end ? timeline.SoundTaken() + timeline.ReadyFrames() : container.VideoEndMs() * kSoundFramesPerMs;
        while (!failed && timeline.ReadyFrames() > 0) {
            const int frames = static_cast<int>(std::min<std::int64_t>(packet, timeline.ReadyFrames()));
            if (timeline.SoundTaken() + frames > limit || (!end && frames < packet))
                return;
            if (!container.WriteSound(timeline.ReadySound(), frames))
                Stop();
            timeline.Consume(frames);
        }
    }

    void End()
    {
        FrameTime last;
        if (held.kind == Queue::Kind::Frame) {
            if (!failed && timeline.LastFrame(&last))
                WriteHeld(last);
            else
                queue.Release(held);
        }
        if (!failed && opened) {
            timeline.EndSound();
            WriteSound(true);
            if (!container.Finish())
                Stop();
        }
        recording.frames = container.FramesWritten();
        recording.durationMs = container.VideoEndMs();
    }

    // Writing failed: the file is finished as it stands, and the recording
    // takes nothing more.
    void Stop()
    {
        if (failed)
            return;
        failed = true;
        container.Finish();
        std::string reason = container.Error();
        if (container.Playable())
            reason += "; the video ends after " + std::to_string(container.FramesWritten()) + " frames (" +
                      Seconds(container.VideoEndMs()) + ")";
        recording.failure = reason;
        queue.Refuse(reason);
    }

    Recording& recording;
    Queue& queue;
    Timeline timeline;
    Container container;
    Queue::Item held;
    bool opened = false;
    bool failed = false;
};

void Work(Recording* recording)
{
    Worker(*recording).Run();
}

void TellRefusal(Recording& recording)
{
    std::string reason;
    if (recording.queue.TakeRefusal(&reason))
        TellOutputFailure(recording.path, reason);
}

bool Start(const Host* host, const char* path, int width, int height)
{
    UseHost(host);
    auto recording = std::make_unique<Recording>();
    recording->path = path;
    recording->width = width;
    recording->height = height;
    if (!recording->queue.Init(kFrameSlots, kSoundSlots, kSoundSlotFrames)) {
        TellOutputFailure(recording->path, "out of memory");
        return false;
    }
    // The encoders' own chatter would break the one-line-per-event log.
    av_log_set_level(AV_LOG_QUIET);
    recording->worker = std::thread(Work, recording.get());
    current = std::move(recording);
    Info("recording the run to %s", current->path.c_str());
    return true;
}

void AddFrame(const std::uint32_t* pixels, int width, int height, int pitchBytes, std::uint32_t shownAt, bool wait)
{
    if (!current)
        return;
    TellRefusal(*current);
    if (!current->queue.PushFrame(pixels, width, height, pitchBytes, shownAt, wait) && !current->queue.Refusing())
        ++current->framesLeftOut;
}

void AddSound(std::uint32_t tapStart, std::int64_t firstFrame, const std::int16_t* frames, int count, bool wait)
{
    if (!current)
        return;
    TellRefusal(*current);
    current->queue.PushSound(tapStart, firstFrame, frames, count, wait);
}

void Finish()
{
    if (!current)
        return;
    current->queue.Close();
    if (current->worker.joinable())
        current->worker.join();
    TellRefusal(*current);
    if (current->failure.empty() && current->frames > 0)
        Info("recorded %s: %ld frames, %s", current->path.c_str(), current->frames,
             Seconds(current->durationMs).c_str());
    if (current->framesLeftOut > 0)
        Info("recording %s: %ld frames left out, the encoder fell behind", current->path.c_str(),
             current->framesLeftOut);
    current.reset();
}

} // namespace

const Module& RecorderModule()
{
    static const Module module = {kModuleInterface, Start, AddFrame, AddSound, Finish};
    return module;
}

} // namespace platform::record
