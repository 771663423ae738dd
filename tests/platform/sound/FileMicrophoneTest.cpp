/*
 * Tests a microphone that plays a voice from memory, and the functions that check and load such a
 * voice from a WAV file. The microphone tests pass the clock in by hand, so no real time goes by:
 * Start opens it, NextBlock hands out a block once that block is due, and Stop closes it while the
 * voice's timeline runs on. The file tests write WAV files to a scratch directory, some with
 * altered header bytes, and look at the verdict, the error text and the converted samples.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/sound/FileMicrophone.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/HeadlessRuntime.h"

using platform::sound::FileMicrophone;

namespace {

// Samples in a block: at 160000 samples per second, 8000 of them last 50 ms.
constexpr int kBlock = 8000;

std::vector<std::int16_t> Constant(int length, std::int16_t value)
{
    return std::vector<std::int16_t>(static_cast<std::size_t>(length), value);
}

// Takes every block due by `until` (clock in ms), returning their first samples.
std::vector<int> FirstSamples(FileMicrophone& microphone, std::uint32_t until)
{
    std::vector<int> firsts;
    std::vector<std::int16_t> block(kBlock);
    // The inner loop drains the blocks due at this millisecond before the clock moves on. With the
    // microphone started at 0, `until` = 500 yields ten blocks, due at 50, 100 and so on to 500.
    for (std::uint32_t now = 0; now <= until; ++now)
        while (microphone.NextBlock(now, block.data(), kBlock))
            firsts.push_back(block[0]);
    return firsts;
}

using FileMicrophoneTest = testsupport::HeadlessRuntime;

} // namespace

// The voice fills exactly one block, and a repeat time of 0.0 means it plays once: the second
// block is silent instead of holding 5 again.
TEST(FileMicrophone, DeliversABlockEvery50MillisecondsOnlyWhenItIsWhole)
{
    FileMicrophone microphone(Constant(kBlock, 5), 0, 0.0, 0.0);
    microphone.Start(0);
    std::vector<std::int16_t> block(kBlock);
    EXPECT_FALSE(microphone.NextBlock(49, block.data(), kBlock));
    EXPECT_TRUE(microphone.NextBlock(50, block.data(), kBlock));
    EXPECT_FALSE(microphone.NextBlock(99, block.data(), kBlock));
    EXPECT_TRUE(microphone.NextBlock(100, block.data(), kBlock));
    EXPECT_EQ(block[0], 0) << "after the voice, silence";
}

TEST(FileMicrophone, StartsAtTheStartTimeAndRepeatsWithSilenceBetween)
{
    // The voice lasts one block, starts at 0.1 s and comes again every 0.2 s.
    FileMicrophone microphone(Constant(kBlock, 7), 0, 0.1, 0.2);
    microphone.Start(0);
    // Each entry stands for 50 ms. The voice starts at 100 ms, the third block, and again at 300
    // ms, the seventh: the 0.2 s count from start to start, not from the end of the voice.
    EXPECT_EQ(FirstSamples(microphone, 500), (std::vector<int>{0, 0, 7, 0, 0, 0, 7, 0, 0, 0}));
}

TEST(FileMicrophone, TheTimelineRunsOnWhileStoppedAndAcrossTheClockWrap)
{
    const std::uint32_t origin = 0xFFFFFF00u;
    std::vector<std::int16_t> voice(4 * kBlock);
    // Gives each of the four blocks its own number, 1 to 4, so the first sample tells which part
    // of the voice was delivered.
    for (int i = 0; i < 4; ++i)
        std::fill(voice.begin() + i * kBlock, voice.begin() + (i + 1) * kBlock, static_cast<std::int16_t>(i + 1));
    FileMicrophone microphone(voice, origin, 0.0, 0.0);
    microphone.Start(origin);
    std::vector<std::int16_t> block(kBlock);
    ASSERT_TRUE(microphone.NextBlock(origin + 50, block.data(), kBlock));
    EXPECT_EQ(block[0], 1);
    microphone.Stop();
    EXPECT_FALSE(microphone.NextBlock(origin + 100, block.data(), kBlock));
    // Starting again does not rewind the voice. Its position follows from the origin given to the
    // constructor, so block 2, due at 100 ms while stopped, is skipped and block 3 comes next.
    microphone.Start(origin + 100);
    ASSERT_TRUE(microphone.NextBlock(origin + 150, block.data(), kBlock)) << "150 ms is past the 32-bit wrap";
    EXPECT_EQ(block[0], 3) << "the block captured while stopped is gone";
}

TEST_F(FileMicrophoneTest, ReadsAnyRateAndWidthAsMonoAt160000)
{
    struct Case {
        int rate, channels, bits;
    };
    // Covers the target rate itself, a whole multiple (8000 times 20) and two rates that don't
    // divide 160000, with both widths and both channel counts.
    for (const Case c : {Case{160000, 1, 16}, Case{44100, 2, 16}, Case{8000, 1, 8}, Case{48000, 2, 8}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels, " << c.bits << " bits");
        // One second: left at 8192, right at 4096 (mono: 8192).
        std::vector<std::int16_t> samples;
        for (int i = 0; i < c.rate; ++i) {
            // 8192 and 4096 are multiples of 256, so they survive the reduction to 8 bits without
            // loss.
            samples.push_back(8192);
            if (c.channels == 2)
                samples.push_back(4096);
        }
        WriteFile("voice.wav", audiotest::PcmWav(c.rate, c.channels, c.bits, samples));
        std::vector<std::int16_t> voice;
        std::string error;
        ASSERT_TRUE(platform::sound::LoadVoiceFile(ScratchDirectory() + "/voice.wav", &voice, &error)) << error;
        EXPECT_EQ(voice.size(), 160000u);
        // Stereo becomes the mean of both sides, (8192 + 4096) / 2 = 6144. The input is constant,
        // so interpolation between samples can't change the value.
        EXPECT_EQ(voice[80000], c.channels == 2 ? 6144 : 8192);
    }
}

// Each case alters one thing in a good file, or cuts it short, and expects the error to name both
// the file and that problem.
TEST_F(FileMicrophoneTest, UnreadableVoiceFilesAreNamedWithTheProblem)
{
    const std::string good = audiotest::PcmWav(8000, 1, 16, Constant(100, 1));
    std::string badFormatTag = good;
    // The header's fields are little-endian, so writing the low byte is enough: byte 20 holds the
    // format tag, 22 the channels and 34 the bits per sample.
    badFormatTag[20] = 3;
    std::string threeChannels = good;
    threeChannels[22] = 3;
    std::string twentyFourBits = good;
    twentyFourBits[34] = 24;
    std::string zeroRate = good;
    // The rate takes four bytes, and 8000 (0x1F40) uses two of them, so the whole field is
    // cleared.
    zeroRate[24] = zeroRate[25] = zeroRate[26] = zeroRate[27] = 0;
    struct Case {
        const char* name;
        std::string content;
        const char* problem;
    };
    // The cuts fall on chunk borders: 12 bytes hold just the RIFF WAVE header, and 36 add the
    // complete format chunk (8 bytes of chunk header and 16 of content).
    const Case cases[] = {
        {"empty", "", "not a RIFF WAVE file"},
        {"text", "hello, this is no sound at all", "not a RIFF WAVE file"},
        {"header only", good.substr(0, 12), "no format chunk"},
        {"format only", good.substr(0, 36), "no data chunk"},
        {"float", badFormatTag, "not integer PCM"},
        {"three channels", threeChannels, "neither mono nor stereo"},
        {"24 bits", twentyFourBits, "neither 8 nor 16 bits"},
        {"rate 0", zeroRate, "sample rate out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("bad.wav", c.content);
        std::string error;
        EXPECT_FALSE(platform::sound::CheckVoiceFile(ScratchDirectory() + "/bad.wav", &error));
        EXPECT_NE(error.find("bad.wav"), std::string::npos) << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(platform::sound::CheckVoiceFile(ScratchDirectory() + "/missing.wav", &error));
    EXPECT_NE(error.find("cannot open the voice file"), std::string::npos) << error;
    // The unaltered file passes, so the refusals above come from the altered bytes and not from
    // the way the files are built.
    WriteFile("good.wav", good);
    EXPECT_TRUE(platform::sound::CheckVoiceFile(ScratchDirectory() + "/good.wav", &error));
}

// The rate and the length a voice may have are decided from the header:
// a file refused names the reason, and nothing of its samples is read.
TEST_F(FileMicrophoneTest, RatesAndLengthsBeyondAVoiceAreRefusedFromTheHeader)
{
    struct Case {
        int rate;
        int bits;
        double seconds;
        const char* problem; // null: accepted
    };
    // Stands on both sides of each limit: 7999 and 8000 Hz, 384000 and 384001 Hz, and 180 s
    // (1440000 frames at 8000 Hz) against 180.01 s (1440080 frames).
    const Case cases[] = {
        {1, 16, 2.0, "sample rate of 1 Hz is outside 8000 to 384000"},
        {7999, 8, 0.1, "sample rate of 7999 Hz"},
        {8000, 8, 0.1, nullptr},
        {384000, 16, 0.1, nullptr},
        {384001, 16, 0.1, "sample rate of 384001 Hz"},
        {8000, 8, 180.0, nullptr},
        {8000, 8, 180.01, "lasts longer than 180 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.seconds << " s");
        // Adding 0.5 rounds to the nearest frame, so a product that floating point leaves just
        // below a whole number doesn't lose one: 0.1 s at 7999 Hz is 799.9 and becomes 800.
        const auto frames = static_cast<int>(c.seconds * c.rate + 0.5);
        WriteFile("voice.wav", audiotest::PcmWav(c.rate, 1, c.bits, Constant(frames, 256)));
        std::string error;
        EXPECT_EQ(platform::sound::CheckVoiceFile(ScratchDirectory() + "/voice.wav", &error), c.problem == nullptr);
        std::vector<std::int16_t> voice;
        // Loading must reach the same verdict as checking, for accepted and refused files alike.
        EXPECT_EQ(platform::sound::LoadVoiceFile(ScratchDirectory() + "/voice.wav", &voice, &error), c.problem == nullptr);
        if (c.problem) {
            EXPECT_NE(error.find("voice.wav"), std::string::npos) << error;
            EXPECT_NE(error.find(c.problem), std::string::npos) << error;
        } else {
            // The product needs 64 bits: 1440000 frames * 160000 is about 230 billion, which gives
            // 28800000 samples after dividing by 8000.
            EXPECT_EQ(voice.size(), static_cast<std::size_t>(static_cast<std::uint64_t>(frames) * 160000 / c.rate));
        }
    }
}

// A recording that was not finished declares more than it holds: what it
// holds is the voice, and the size it declares is never allocated.
TEST_F(FileMicrophoneTest, ADeclaredSizeBeyondTheFileIsCutToTheFile)
{
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 16000; ++i)
        samples.push_back(static_cast<std::int16_t>(i % 100 * 10));
    // Written at the target rate in mono, so loading has nothing to convert and the voice must
    // equal the samples exactly.
    std::string file = audiotest::PcmWav(160000, 1, 16, samples);
    // About 268 million bytes, or some 839 seconds of sound. Taken at its word the file would also
    // exceed the 180-second limit, so the length has to be judged by what is really there.
    const std::uint32_t declared = 0x0FFFFFF0u;
    // Overwrites the data chunk's size in bytes 40 to 43, lowest byte first.
    for (int b = 0; b < 4; ++b)
        file[40 + b] = static_cast<char>(declared >> (8 * b));
    WriteFile("cut.wav", file + "x"); // and half a sample
    std::vector<std::int16_t> voice;
    std::string error;
    ASSERT_TRUE(platform::sound::CheckVoiceFile(ScratchDirectory() + "/cut.wav", &error)) << error;
    ASSERT_TRUE(platform::sound::LoadVoiceFile(ScratchDirectory() + "/cut.wav", &voice, &error)) << error;
    EXPECT_EQ(voice, samples);
    // Twice the size leaves room for a vector that grows by doubling, yet lies far below the 134
    // million samples declared.
    EXPECT_LT(voice.capacity(), 2 * samples.size()) << "the declared size was allocated";
}

// Read in pieces, the voice is the same as read at once: the pieces meet
// where the interpolation needs both sides.
TEST_F(FileMicrophoneTest, ALongVoiceReadInPiecesInterpolatesAcrossThem)
{
    std::vector<std::int16_t> samples;
    // Neighbours differ by 37, with a drop of nearly 20000 at each wrap, so a wrong neighbour
    // where two pieces meet changes the result.
    for (int i = 0; i < 3 * 44100; ++i)
        samples.push_back(static_cast<std::int16_t>((i * 37) % 20000 - 10000));
    WriteFile("long.wav", audiotest::PcmWav(44100, 1, 16, samples));
    std::vector<std::int16_t> voice;
    std::string error;
    ASSERT_TRUE(platform::sound::LoadVoiceFile(ScratchDirectory() + "/long.wav", &voice, &error)) << error;
    ASSERT_EQ(voice.size(), samples.size() * 160000u / 44100u);
    // A step of 997 shares no factor with 160000, so the 482 samples checked fall on many
    // different fractions.
    for (std::size_t i = 0; i < voice.size(); i += 997) {
        // Repeats the conversion in whole numbers. For i = 997 the position is 43967700, so index
        // 274 and fraction 127700; between 138 and 175 that gives 138 + 37 * 127700 / 160000 =
        // 167.
        const std::uint64_t position = i * 44100u;
        const std::size_t index = position / 160000u;
        // Signed, because b - a can be negative and an unsigned factor would turn the product into
        // a huge positive number.
        const std::int64_t fraction = static_cast<std::int64_t>(position % 160000u);
        const std::int64_t a = samples[index];
        const std::int64_t b = index + 1 < samples.size() ? samples[index + 1] : a;
        ASSERT_EQ(voice[i], static_cast<std::int16_t>(a + (b - a) * fraction / 160000)) << "sample " << i;
    }
    // The loop stops short of the end. The last output sample falls at index 132299, the last
    // input sample, which has no right neighbour and is repeated as it is.
    EXPECT_EQ(voice.back(), samples.back());
}
