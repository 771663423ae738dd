// The settings file as the program opens it, whatever stands in its place:
// the first byte of the input chooses what (the rest as a regular file, a
// link to it, the rest repeated past the size that is read, a FIFO, a
// folder, a link to an endless device), the rest is the file's content.
// Opening never waits, and the address stays a terminated string within its
// array, whatever the lines hold.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/Configuration.h"
#include "fuzz/FuzzRuntime.h"

namespace {

constexpr const char* kSettings = "data/theStrings.ini";

void WriteContent(const char* path, const std::uint8_t* data, std::size_t size, std::size_t atLeast)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        std::abort();
    std::size_t written = 0;
    do {
        if (size > 0 && std::fwrite(data, 1, size, file) != size)
            std::abort();
        written += size;
    } while (size > 0 && written < atLeast);
    std::fclose(file);
}

void MakeStandIn(std::uint8_t choice, const std::uint8_t* data, std::size_t size)
{
    switch (choice % 6) {
    case 0: WriteContent(kSettings, data, size, 0); break;
    case 1:
        WriteContent("content", data, size, 0);
        if (symlink("../content", kSettings) != 0)
            std::abort();
        break;
    case 2: WriteContent(kSettings, data, size, kMostSettingsBytes + 1); break;
    case 3:
        if (mkfifo(kSettings, 0600) != 0)
            std::abort();
        break;
    case 4: std::filesystem::create_directory(kSettings); break;
    default:
        if (symlink("/dev/zero", kSettings) != 0)
            std::abort();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    fuzzing::StartHeadless();
    std::filesystem::create_directory("data");
    std::filesystem::remove_all(kSettings);
    MakeStandIn(data[0], data + 1, size - 1);
    std::FILE* file = OpenPeerConfiguration();
    if (!file)
        return 0;
    PeerConfiguration configuration = DefaultPeerConfiguration();
    ReadPeerConfiguration(file, configuration);
    std::fclose(file);
    if (std::memchr(configuration.address, '\0', sizeof configuration.address) == nullptr)
        std::abort();
    return 0;
}
