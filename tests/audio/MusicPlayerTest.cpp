/*
 * Checks MusicPlayer and SoundSegment by what they write, refuse and release. Most sound tests go
 * through Recorded, which plays a script on the simulated clock into a WAV file and returns its
 * 48000 Hz stereo samples, so that a time in milliseconds maps to an exact frame. Other tests make
 * chosen steps of Init or Load fail and look at the failure text, the null pointers and the number
 * of live objects. Segments use the player's performance and loader, so Init comes before Load,
 * and segments are destroyed before the player is released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"
#include "audio/SoundSegment.h"
#include "platform/com.h"
#include "platform/core/clock.h"
#include "platform/faults.h"
#include "platform/runtime.h"
#include "platform/sound/dmusic/ComObject.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/HeadlessRuntime.h"
#include "tests/support/LogLines.h"

namespace {

// Source files are written at this rate and recordings come out at 48 frames a millisecond, so
// these sounds pass through the resampler on their way.
constexpr int kRate = 160000;
constexpr int kFramesPerMs = 48;

// A performance that only counts what is asked of it.
class CountingPerformance : public IDirectMusicPerformance8 {
public:
    // Reference calls are counted as well, so that a failed Load which had touched the performance
    // would show. The object lives on the test's stack: Release must not delete it, and the count
    // returned is a constant.
    ULONG AddRef() override { return ++calls, 1; }
    ULONG Release() override { return ++calls, 1; }
    HRESULT InitAudio(IDirectMusic**, IDirectSound**, HWND, DWORD, DWORD, DWORD, DMUS_AUDIOPARAMS*) override
    {
        return ++calls, S_OK;
    }
    HRESULT GetDefaultAudioPath(IDirectMusicAudioPath8**) override { return ++calls, S_OK; }
    HRESULT PlaySegmentEx(IUnknown*, WCHAR*, IUnknown*, DWORD, REFERENCE_TIME, IDirectMusicSegmentState**, IUnknown*,
                          IUnknown*) override
    {
        return ++calls, S_OK;
    }
    HRESULT SetGlobalParam(REFGUID parameter, void* data, DWORD size) override
    {
        ++calls;
        // Only a four-byte master volume is stored; other parameters are counted and dropped.
        if (parameter == GUID_PerfMasterVolume && size == 4)
            std::memcpy(&volume, data, 4);
        return S_OK;
    }
    HRESULT Stop(IDirectMusicSegment8*, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override
    {
        return ++calls, S_OK;
    }
    HRESULT CloseDown() override { return ++calls, S_OK; }

    int calls = 0;
    // Starts at a value the test never sets, so that a volume which did not arrive is noticed.
    LONG volume = 1;
};

std::vector<std::int16_t> Sine(double frequency, double amplitude, double seconds)
{
    // One sample per source frame: 0.1 s gives 16000 samples.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * i / kRate)));
    return samples;
}

// Root mean square over both channels from fromMs up to, but not including, toMs. A millisecond is
// 48 * 2 = 96 values, so 100 to 300 covers indices 9600 to 28799. Nothing checks the bounds: the
// caller must first make sure the recording is long enough, and the span must not be empty.
double Rms(const std::vector<std::int16_t>& stereo, int fromMs, int toMs)
{
    double sum = 0.0;
    const std::size_t first = static_cast<std::size_t>(fromMs) * kFramesPerMs * 2;
    const std::size_t last = static_cast<std::size_t>(toMs) * kFramesPerMs * 2;
    for (std::size_t i = first; i < last; ++i)
        sum += static_cast<double>(stereo[i]) * stereo[i];
    return std::sqrt(sum / static_cast<double>(last - first));
}

class MusicPlayerTest : public testsupport::HeadlessRuntime {
protected:
    void SetUp() override
    {
        HeadlessRuntime::SetUp();
        // Taken after the base set-up, so that later counts show only what the player itself has
        // made.
        liveBefore = platform::sound::LiveDirectMusicObjects();
    }

    void TearDown() override
    {
        // The player lets go of its objects while the runtime they depend on is still up. A test
        // may already have released it; a second Release does nothing.
        player.Release();
        HeadlessRuntime::TearDown();
    }

    // Loads `samples` (mono, 160000 Hz) from a file named `name`.
    void LoadSegment(SoundSegment& segment, const std::string& name, const std::vector<std::int16_t>& samples)
    {
        // The name is relative: the file goes into the scratch directory, where the loader
        // searches. The player must be initialised by then, as its performance and loader are
        // handed on.
        WriteFile(name, audiotest::PcmWav(kRate, 1, 16, samples));
        ASSERT_TRUE(segment.Load(player.performance, player.loader, name.c_str()));
    }

    // Records what is played from clock 0 to `script`'s end into out.wav and
    // returns its stereo samples.
    std::vector<std::int16_t> Recorded(const std::function<void()>& script)
    {
        // The output path must be set before Init, which opens the file.
        platform::Options().audioOut = ScratchDirectory() + "/out.wav";
        EXPECT_TRUE(player.Init(nullptr));
        // Segments made inside the script are destroyed when it returns, before the player is
        // released.
        script();
        // Releasing comes before reading, because the header must hold its final sizes by then.
        player.Release();
        const std::string file = audiotest::ReadAll(ScratchDirectory() + "/out.wav");
        // In a WAV file with a 44-byte header, offset 24 holds the sample rate and offset 40 the
        // number of data bytes.
        EXPECT_EQ(audiotest::U32At(file, 24), 48000u);
        EXPECT_EQ(audiotest::U32At(file, 40), file.size() - 44) << "the data size is exact";
        return audiotest::Samples16(file);
    }

    MusicPlayer player;
    int liveBefore = 0;
};

} // namespace

TEST_F(MusicPlayerTest, ReleaseTwiceReleasesEverythingOnce)
{
    ASSERT_TRUE(player.Init(nullptr));
    EXPECT_NE(player.performance, nullptr);
    EXPECT_NE(player.audioPath, nullptr);
    EXPECT_NE(player.loader, nullptr);
    // The three are the performance, the audio path and the loader.
    EXPECT_EQ(platform::sound::LiveDirectMusicObjects(), liveBefore + 3);
    player.Release();
    EXPECT_EQ(player.performance, nullptr);
    EXPECT_EQ(player.audioPath, nullptr);
    EXPECT_EQ(player.loader, nullptr);
    EXPECT_EQ(platform::sound::LiveDirectMusicObjects(), liveBefore);
    player.Release();
    EXPECT_EQ(platform::sound::LiveDirectMusicObjects(), liveBefore);
}

TEST_F(MusicPlayerTest, FailedStepsEndInitAndReleaseFreesWhatWasMade)
{
    // The first fault strikes before anything exists, the second once the performance has been
    // created, so Release has to cope with a half-built player. The loader is made later than both
    // and stays null.
    for (const char* fault : {"com.CoCreateInstance", "dmusic.InitAudio"}) {
        SCOPED_TRACE(fault);
        platform::faults::Scoped refused(fault);
        EXPECT_FALSE(player.Init(nullptr));
        EXPECT_EQ(player.loader, nullptr);
        player.Release();
        EXPECT_EQ(platform::sound::LiveDirectMusicObjects(), liveBefore);
    }
    CoUninitialize();
    EXPECT_FALSE(player.Init(nullptr)) << "COM is not initialised";
    // Puts COM back as the test found it, so that the fixture's tear-down still matches its
    // set-up.
    CoInitialize(nullptr);
}

// The loader that cannot search the working directory could never load the
// voice: Init ends there, saying so.
TEST_F(MusicPlayerTest, ARefusedSearchDirectoryFailsInitNamingIt)
{
    platform::faults::Scoped refused("dmusic.SetSearchDirectory");
    // An older failure text could satisfy the searches below, so it is cleared first.
    platform::ClearFailure();
    EXPECT_FALSE(player.Init(nullptr));
    EXPECT_NE(platform::LastFailure().find("search directory"), std::string::npos) << platform::LastFailure();
    EXPECT_NE(platform::LastFailure().find(ScratchDirectory()), std::string::npos) << platform::LastFailure();
}

TEST_F(MusicPlayerTest, NoSoundOutputDeviceFailsNamingIt)
{
    UseSdlSoundDevices();
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    // The value is copied because setenv may invalidate the pointer getenv returned; afterwards
    // previous only tells whether the variable was set at all.
    const std::string saved = previous ? previous : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    platform::ClearFailure();
    // A failed EXPECT does not leave the test, so the environment is restored below in either
    // case.
    EXPECT_FALSE(player.Init(nullptr));
    EXPECT_NE(platform::LastFailure().find("no sound output device"), std::string::npos) << platform::LastFailure();
    if (previous)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    player.Release();
}

TEST_F(MusicPlayerTest, AnUnwritableAudioOutFileFailsNamingIt)
{
    platform::Options().audioOut = ScratchDirectory() + "/no/such/folder/out.wav";
    platform::ClearFailure();
    EXPECT_FALSE(player.Init(nullptr));
    EXPECT_NE(platform::LastFailure().find("no/such/folder/out.wav"), std::string::npos) << platform::LastFailure();
    player.Release();
}

// The search directory is a path of this file system, whose backslashes are
// characters of its folders' names; only the system name joined to it is
// mapped. So a voice written in such a working directory loads from there,
// and so does a file of another search directory named the same way.
TEST_F(MusicPlayerTest, TheSearchDirectoryKeepsItsOwnCharacters)
{
    const std::string odd = ScratchDirectory() + "/odd\\name";
    WriteFile("odd\\name/data/voice.wav", audiotest::PcmWav(kRate, 1, 16, std::vector<std::int16_t>(1600, 300)));
    // Init takes the working directory as the search directory, so the change has to come first.
    std::filesystem::current_path(odd);
    ASSERT_TRUE(player.Init(nullptr));
    SoundSegment here;
    EXPECT_TRUE(here.Load(player.performance, player.loader, "data\\voice.wav"));
    EXPECT_NE(here.segment, nullptr);

    // From here data/voice.wav no longer exists under the working directory; only the search
    // directory set below can lead to it.
    std::filesystem::current_path(ScratchDirectory());
    WCHAR wide[260] = {};
    // The length -1 converts up to and including the terminating zero, so wide is a complete
    // string.
    MultiByteToWideChar(CP_ACP, 0, odd.c_str(), -1, wide, 260);
    ASSERT_EQ(player.loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wide, FALSE), S_OK);
    SoundSegment there;
    EXPECT_TRUE(there.Load(player.performance, player.loader, "data\\voice.wav"));
    EXPECT_NE(there.segment, nullptr);
}

TEST_F(MusicPlayerTest, PlayAfterAFailedLoadCallsNothing)
{
    ASSERT_TRUE(player.Init(nullptr));
    CountingPerformance performance;
    SoundSegment segment;
    EXPECT_FALSE(segment.Load(&performance, player.loader, "data\\missing.wav"));
    EXPECT_EQ(segment.segment, nullptr);
    EXPECT_FALSE(segment.Play(true, false));
    // This must be checked before SetVolume, which does call the performance. Load and Play have
    // to leave it alone when there is no segment.
    EXPECT_EQ(performance.calls, 0);
    EXPECT_TRUE(segment.SetVolume(-700)) << "the volume belongs to the performance";
    EXPECT_EQ(performance.volume, -700);
}

TEST_F(MusicPlayerTest, SegmentsOtherThan16BitPcmAreRefused)
{
    ASSERT_TRUE(player.Init(nullptr));
    WriteFile("eight.wav", audiotest::PcmWav(kRate, 1, 8, std::vector<std::int16_t>(100, 0)));
    // It starts like a WAV file but has no format or data behind the marks, so the loader must
    // look further than the first bytes.
    WriteFile("noise.wav", "RIFF....WAVEnothing");
    for (const char* name : {"eight.wav", "noise.wav"}) {
        SoundSegment segment;
        EXPECT_FALSE(segment.Load(player.performance, player.loader, name)) << name;
        EXPECT_EQ(segment.segment, nullptr);
    }
    SoundSegment stereo;
    // Two channels and another sample rate are accepted; only the sample format is restricted.
    WriteFile("stereo.wav", audiotest::PcmWav(44100, 2, 16, std::vector<std::int16_t>(882, 0)));
    EXPECT_TRUE(stereo.Load(player.performance, player.loader, "stereo.wav"));
}

TEST_F(MusicPlayerTest, MasterVolumeAttenuatesAtOnceAsHundredthsOfADecibel)
{
    const std::vector<std::int16_t> out = Recorded([&] {
        SoundSegment segment;
        LoadSegment(segment, "tone.wav", Sine(1000.0, 10000.0, 1.0));
        const LONG volumes[] = {0, -700, -1400};
        for (int level = 0; level < 3; ++level) {
            // PumpUntil takes a time on the clock, not a duration: the plays start at 100, 300 and
            // 500 ms. The tone lasts a second, so each play replaces one still sounding, and each
            // 200 ms window holds one volume.
            audiotest::PumpUntil(100 + 200 * static_cast<std::uint32_t>(level));
            EXPECT_TRUE(segment.SetVolume(volumes[level]));
            EXPECT_TRUE(segment.Play(true, false));
        }
        audiotest::PumpUntil(700);
    });
    ASSERT_GE(out.size(), 700u * kFramesPerMs * 2);
    EXPECT_EQ(Rms(out, 0, 100), 0.0) << "silence before the first play";
    const double full = Rms(out, 100, 300);
    // A sine's root mean square is its amplitude over the square root of two, here about 7071; the
    // tolerance is one percent.
    EXPECT_NEAR(full, 10000.0 / std::sqrt(2.0), 70.0);
    // -700 hundredths are -7 dB, measured against the first window. The third play is measured
    // against it as well, which shows that volumes replace each other and do not add up.
    EXPECT_NEAR(20.0 * std::log10(Rms(out, 300, 500) / full), -7.0, 0.1);
    EXPECT_NEAR(20.0 * std::log10(Rms(out, 500, 700) / full), -14.0, 0.1);
}

TEST_F(MusicPlayerTest, ASecondPrimarySegmentCutsTheFirstAtTheSampleItStarts)
{
    const std::vector<std::int16_t> out = Recorded([&] {
        SoundSegment first, second;
        // Both sounds are a constant level lasting one second, so without the cut the first would
        // still be heard throughout, and any mixing of the two would show as a level between them.
        LoadSegment(first, "first.wav", std::vector<std::int16_t>(kRate, 1000));
        LoadSegment(second, "second.wav", std::vector<std::int16_t>(kRate, -2000));
        audiotest::PumpUntil(100);
        EXPECT_TRUE(first.Play(true, false));
        audiotest::PumpUntil(237);
        EXPECT_TRUE(second.Play(true, false));
        audiotest::PumpUntil(300);
    });
    // Frame numbers: 100 * 48 = 4800 and 237 * 48 = 11376. A cut made only at 10 ms blocks would
    // miss the second one. Each frame has two values, so frame f has its left sample at 2 * f and
    // its right one at 2 * f + 1.
    const std::size_t start = 100 * kFramesPerMs, cut = 237 * kFramesPerMs;
    ASSERT_GE(out.size(), 300u * kFramesPerMs * 2);
    // The band-limited resampler turns each onset into a step of a few
    // samples; the sounds themselves begin and end at the very frames.
    EXPECT_EQ(out[2 * (start - 1)], 0);
    EXPECT_GT(out[2 * start], 400) << "the first sound begins at its frame";
    EXPECT_NEAR(out[2 * (start + kFramesPerMs)], 1000, 2);
    EXPECT_NEAR(out[2 * (cut - 1)], 1000, 2);
    EXPECT_NEAR(out[2 * (cut - 1) + 1], 1000, 2);
    EXPECT_LT(out[2 * cut], -800) << "the first sound is gone at the frame the second begins";
    EXPECT_EQ(out[2 * cut + 1], out[2 * cut]);
    EXPECT_NEAR(out[2 * (cut + kFramesPerMs)], -2000, 2);
}

TEST_F(MusicPlayerTest, ASegmentPlaysOnceFromItsStartAndEnds)
{
    const std::vector<std::int16_t> out = Recorded([&] {
        SoundSegment segment;
        // 160000 / 10 = 16000 samples are 100 ms, so frame 4800 is the first one after the sound.
        LoadSegment(segment, "short.wav", std::vector<std::int16_t>(kRate / 10, 500));
        EXPECT_TRUE(segment.Play(true, false));
        audiotest::PumpUntil(300);
    });
    EXPECT_EQ(out[2 * (50 * kFramesPerMs)], 500);
    EXPECT_EQ(out[2 * (100 * kFramesPerMs)], 0) << "100 ms of sound, then silence";
    EXPECT_EQ(out[2 * (250 * kFramesPerMs)], 0);
}

TEST_F(MusicPlayerTest, DestroyingTheSegmentStopsItsSound)
{
    const std::vector<std::int16_t> out = Recorded([&] {
        {
            // The inner block destroys the segment when the clock stands at 100 ms, while its
            // sound is playing; the pump that follows records what is left of it.
            SoundSegment segment;
            LoadSegment(segment, "long.wav", std::vector<std::int16_t>(kRate, 800));
            EXPECT_TRUE(segment.Play(true, true));
            audiotest::PumpUntil(100);
        }
        audiotest::PumpUntil(200);
    });
    EXPECT_EQ(out[2 * (99 * kFramesPerMs)], 800);
    EXPECT_EQ(out[2 * (100 * kFramesPerMs)], 0);
}

// Closing for the night silences whatever plays, at the very millisecond,
// and the player stays ready for the next segment.
TEST_F(MusicPlayerTest, StopAllSilencesEverythingAtOnceAndPlayingGoesOn)
{
    const std::vector<std::int16_t> out = Recorded([&] {
        SoundSegment segment;
        LoadSegment(segment, "long.wav", std::vector<std::int16_t>(kRate, 700));
        EXPECT_TRUE(segment.Play(true, true));
        audiotest::PumpUntil(100);
        // The segment stays loaded, so it can be played again below without another Load.
        player.StopAll();
        audiotest::PumpUntil(200);
        EXPECT_TRUE(segment.Play(true, false));
        audiotest::PumpUntil(300);
    });
    EXPECT_EQ(out[2 * (99 * kFramesPerMs)], 700);
    EXPECT_EQ(out[2 * (100 * kFramesPerMs)], 0);
    EXPECT_EQ(out[2 * (199 * kFramesPerMs)], 0);
    EXPECT_EQ(out[2 * (250 * kFramesPerMs)], 700) << "played again after the stop";
}

// A full disk: the sound file stops at the write that fails, with one line
// naming it, and keeps a header that counts what it holds; the run goes on.
TEST_F(MusicPlayerTest, AWriteThatFailsCutsTheAudioOutFileWithAMatchingHeader)
{
    // The simulated clock renders 1 ms a write: 1.5 s pass, beyond the first
    // update of the header.
    const int writesThatPass = 1500;
    testing::internal::CaptureStderr();
    std::string file;
    {
        // The fault stays in force until after Release, so the final update of the header happens
        // within its scope.
        platform::faults::Scoped full("sound.WriteFile", 1, writesThatPass);
        platform::Options().audioOut = ScratchDirectory() + "/out.wav";
        EXPECT_TRUE(player.Init(nullptr));
        {
            SoundSegment segment;
            LoadSegment(segment, "tone.wav", std::vector<std::int16_t>(kRate, 1000));
            // The sound lasts one second, yet the file's last sample, well past that, is still
            // 1000: with the second argument true it goes on beyond its own length.
            EXPECT_TRUE(segment.Play(true, true));
            audiotest::PumpUntil(3000);
        }
        // Asked before Release: the failure is already known while the program runs, not only on
        // closing.
        EXPECT_TRUE(platform::OutputFailed());
        player.Release();
    }
    const std::string errors = testsupport::WithoutTimeStamps(testing::internal::GetCapturedStderr());
    file = audiotest::ReadAll(ScratchDirectory() + "/out.wav");
    EXPECT_EQ(errors, "quorin: error: cannot write " + ScratchDirectory() + "/out.wav: No space left on device\n");
    // A second is 48000 * 4 = 192000 bytes, so the file must hold between one and two seconds; 1.5
    // s would be about 288044 bytes with the header.
    ASSERT_GT(file.size(), 44u + 48000u * 4u);
    EXPECT_LT(file.size(), 44u + 2u * 48000u * 4u);
    // Offset 4 counts everything after the first eight bytes, offset 40 the sound data alone; both
    // must match the shortened file.
    EXPECT_EQ(audiotest::U32At(file, 4), file.size() - 8);
    EXPECT_EQ(audiotest::U32At(file, 40), file.size() - 44);
    EXPECT_EQ(audiotest::Samples16(file).back(), 1000) << "the file holds the sound up to its end";
}
