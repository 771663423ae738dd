// waveIn over a capture source: the program's buffers wait in a queue, each
// whole block the source completes fills the first of them, which goes back
// to the program's window as MM_WIM_DATA. Blocks are posted from the message
// pump, so they are always handled on the application's thread.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/log.h"
#include "platform/multimedia.h"
#include "platform/pump.h"
#include "platform/runtime.h"
#include "platform/sound/FileMicrophone.h"
#include "platform/backend/Backend.h"
#include "platform/user.h"

// One open device; its address is the HWAVEIN handle and also the wParam of the messages it posts.
// waveInOpen hands it out, and waveInClose takes it back and deletes it.
struct WaveInRecord : platform::MessageSource {
    HWND window = nullptr;
    std::unique_ptr<platform::sound::CaptureSource> source;
    // The headers belong to the program and must stay valid while they wait here; waveInAddBuffer
    // sets WHDR_INQUEUE on each one it puts in.
    std::deque<WAVEHDR*> queue;
    bool started = false;
    // Every block is taken here, then copied into the first waiting buffer,
    // or dropped when none waits; a block is as long as the last buffer
    // queued.
    std::vector<std::int16_t> scratch;
    // Counted in samples, not bytes. The initial value holds until the first buffer reaches
    // PostDue, and AddToWait uses the same length to ask when the next block is due.
    int blockSamples = 8000;

    void PostDue(std::uint32_t now) override;
    void AddToWait(platform::WaitSet& wait) override;
};

namespace {

std::set<HWAVEIN>& Devices()
{
    static std::set<HWAVEIN> devices;
    return devices;
}

// Why the last open found no device, for the error text.
std::string& LastOpenProblem()
{
    static std::string problem;
    return problem;
}

// Looks the pointer up by value without following it, so a closed handle can be refused without
// being dereferenced.
bool IsDevice(HWAVEIN device)
{
    return device && Devices().count(device) != 0;
}

// Shared by the calls that take a header. The two-byte minimum is one 16-bit sample, so that
// halving the length in PostDue gives at least one.
MMRESULT CheckHeader(HWAVEIN device, const WAVEHDR* header, UINT headerSize)
{
    if (!IsDevice(device))
        return MMSYSERR_INVALHANDLE;
    if (!header || headerSize != sizeof(WAVEHDR) || !header->lpData || header->dwBufferLength < 2)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

bool IsCaptureFormat(const WAVEFORMATEX* format)
{
    return format->wFormatTag == WAVE_FORMAT_PCM && format->nChannels == 1 && format->wBitsPerSample == 16 &&
           format->nBlockAlign == 2 && format->nSamplesPerSec == platform::sound::kCaptureRate;
}

// Headless, and wherever a voice file is given, the file microphone stands
// in for the real one.
std::unique_ptr<platform::sound::CaptureSource> OpenSource(MMRESULT* result)
{
    const platform::RuntimeOptions& options = platform::Options();
    if (options.headless || !options.voiceFile.empty()) {
        std::vector<std::int16_t> voice;
        // Without a voice file, as in a plain headless run, the samples stay empty and the
        // microphone is opened all the same; only a file that fails to load ends in
        // MMSYSERR_NODRIVER.
        if (!options.voiceFile.empty() && !platform::sound::LoadVoiceFile(options.voiceFile, &voice, &LastOpenProblem())) {
            *result = MMSYSERR_NODRIVER;
            return nullptr;
        }
        return std::make_unique<platform::sound::FileMicrophone>(std::move(voice), timeGetTime(), options.voiceStart,
                                                                 options.voiceRepeat);
    }
    const auto open = platform::CurrentBackend().OpenMicrophone;
    if (!open)
        LastOpenProblem() = "no sound devices without a window system";
    std::unique_ptr<platform::sound::CaptureSource> microphone =
        open ? open(options.microphone, &LastOpenProblem()) : nullptr;
    if (!microphone) {
        platform::log::Error("microphone: missing (%s)", LastOpenProblem().c_str());
        *result = MMSYSERR_NODRIVER;
    }
    return microphone;
}

} // namespace

// Hands over every block the source has ready at `now`, so one late pass can post several
// messages. The Watch call is made even while the device is stopped.
void WaveInRecord::PostDue(std::uint32_t now)
{
    source->Watch();
    if (!started)
        return;
    for (;;) {
        // Read again on each turn, because the buffer now in front may differ in length from the
        // last. A length of 5 bytes gives 2 samples, so 4 bytes are copied below.
        if (!queue.empty())
            blockSamples = static_cast<int>(queue.front()->dwBufferLength / 2);
        scratch.resize(static_cast<std::size_t>(blockSamples));
        if (!source->NextBlock(now, scratch.data(), blockSamples))
            return;
        // The block has already been taken from the source, so going on here drops it, and a
        // buffer queued later receives newer sound instead of a backlog.
        if (queue.empty())
            continue;
        // The header leaves the queue before its message is posted. PostMessageA only appends to
        // the message queue, so the program cannot queue the buffer again in the middle of this
        // loop.
        WAVEHDR* header = queue.front();
        queue.pop_front();
        std::memcpy(header->lpData, scratch.data(), scratch.size() * sizeof(std::int16_t));
        header->dwBytesRecorded = static_cast<DWORD>(scratch.size() * sizeof(std::int16_t));
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        PostMessageA(window, MM_WIM_DATA, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(header));
    }
}

void WaveInRecord::AddToWait(platform::WaitSet& wait)
{
    // A stopped device asks for no wake-up. WakeBy only moves the deadline earlier, so the times
    // other sources asked for are kept.
    std::uint32_t due = 0;
    if (started && source->NextBlockDue(wait.Now(), blockSamples, &due))
        wait.WakeBy(due);
}

MMRESULT waveInOpen(HWAVEIN* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR,
                    DWORD flags)
{
    if (!device || !format)
        return MMSYSERR_INVALPARAM;
    *device = nullptr;
    if (deviceId != WAVE_MAPPER && deviceId != 0)
        return MMSYSERR_BADDEVICEID;
    if (flags != CALLBACK_WINDOW || !IsWindow(reinterpret_cast<HWND>(callback)))
        return MMSYSERR_INVALFLAG;
    if (!IsCaptureFormat(format))
        return WAVERR_BADFORMAT;
    // Cleared before the first return of MMSYSERR_NODRIVER, so that waveInGetErrorTextA does not
    // append the reason of an earlier open.
    LastOpenProblem().clear();
    if (platform::faults::Active("waveIn.Open"))
        return MMSYSERR_NODRIVER;
    MMRESULT result = MMSYSERR_NOERROR;
    auto source = OpenSource(&result);
    if (!source)
        return result;
    auto record = std::make_unique<WaveInRecord>();
    record->window = reinterpret_cast<HWND>(callback);
    record->source = std::move(source);
    *device = record.release();
    // Registration comes last, when window and source are set, since the pump calls PostDue on
    // whatever is registered and that uses the source without a check.
    Devices().insert(*device);
    platform::AddMessageSource(*device);
    return MMSYSERR_NOERROR;
}

// Preparing a prepared header leaves it as it is.
MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize)
{
    if (const MMRESULT check = CheckHeader(device, header, headerSize))
        return check;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize)
{
    if (const MMRESULT check = CheckHeader(device, header, headerSize))
        return check;
    // A waiting buffer may still be written to, so it has to come back first, filled or through
    // waveInReset.
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT headerSize)
{
    if (const MMRESULT check = CheckHeader(device, header, headerSize))
        return check;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    // Clearing the done flag lets a returned buffer be queued again without preparing it anew.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->dwBytesRecorded = 0;
    device->queue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN device)
{
    if (!IsDevice(device))
        return MMSYSERR_INVALHANDLE;
    device->source->Start(timeGetTime());
    device->started = true;
    return MMSYSERR_NOERROR;
}

// Leaves the queue as it is: waiting buffers keep WHDR_INQUEUE and can be filled after the next
// waveInStart, while waveInReset gives them back unfilled.
MMRESULT waveInStop(HWAVEIN device)
{
    if (!IsDevice(device))
        return MMSYSERR_INVALHANDLE;
    device->source->Stop();
    device->started = false;
    return MMSYSERR_NOERROR;
}

// The buffers come back marked done but are not posted: after a reset the
// program hears nothing more from the device.
MMRESULT waveInReset(HWAVEIN device)
{
    if (const MMRESULT stop = waveInStop(device))
        return stop;
    for (WAVEHDR* header : device->queue)
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    device->queue.clear();
    // Blocks already posted are withdrawn too. Matching the handle in wParam keeps the messages of
    // another device on the same window in place.
    platform::RemovePostedMessages(device->window, MM_WIM_DATA, reinterpret_cast<WPARAM>(device));
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN device)
{
    if (!IsDevice(device))
        return MMSYSERR_INVALHANDLE;
    if (!device->queue.empty())
        return WAVERR_STILLPLAYING;
    // The pump and the posted messages hold the bare address, so both must let go of it before the
    // record is deleted.
    platform::RemoveMessageSource(device);
    platform::RemovePostedMessages(device->window, MM_WIM_DATA, reinterpret_cast<WPARAM>(device));
    Devices().erase(device);
    delete device;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInGetErrorTextA(MMRESULT error, char* text, UINT textSize)
{
    if (!text || textSize == 0)
        return MMSYSERR_INVALPARAM;
    std::string message = "unspecified error";
    switch (error) {
    case MMSYSERR_NOERROR: message = "no error"; break;
    case MMSYSERR_BADDEVICEID: message = "no such sound input device"; break;
    case MMSYSERR_INVALHANDLE: message = "the sound input device is not open"; break;
    case MMSYSERR_NODRIVER:
        message = "no sound input device is available";
        if (!LastOpenProblem().empty())
            message += " (" + LastOpenProblem() + ")";
        break;
    case MMSYSERR_NOMEM: message = "out of memory"; break;
    case MMSYSERR_INVALFLAG: message = "unsupported notification"; break;
    case MMSYSERR_INVALPARAM: message = "invalid parameter"; break;
    case WAVERR_BADFORMAT: message = "the sound input device refuses the format"; break;
    case WAVERR_STILLPLAYING: message = "buffers are still queued"; break;
    case WAVERR_UNPREPARED: message = "the buffer is not prepared"; break;
    default: break;
    }
    // One place is kept for the terminator: a textSize of 5 cuts "no error" to "no e".
    const std::size_t length = std::min<std::size_t>(message.size(), textSize - 1);
    std::memcpy(text, message.data(), length);
    text[length] = '\0';
    return MMSYSERR_NOERROR;
}
