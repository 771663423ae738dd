// Voice files on any bytes: the WAV reader, and for what it accepts, the
// conversion to mono at the capture rate that the file microphone hears.
#include <cstdlib>

#include "fuzz/FuzzRuntime.h"
#include "platform/sound/FileMicrophone.h"
#include "platform/sound/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = fuzzing::OpenBytes(data, size);
    if (!file)
        return 0;
    platform::sound::PcmSound sound;
    std::string error;
    const bool read = platform::sound::ReadPcmWav(file, &sound, &error);
    std::fclose(file);
    if (!read)
        return 0;
    if (sound.channels < 1 || sound.channels > 2 || sound.samples.size() % static_cast<std::size_t>(sound.channels) != 0)
        std::abort();
    const std::string path = fuzzing::WriteScratchFile("voice.wav", data, size);
    std::vector<std::int16_t> voice;
    platform::sound::LoadVoiceFile(path, &voice, &error);
    return 0;
}
