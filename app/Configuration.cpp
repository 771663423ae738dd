#include "app/Configuration.h"

#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/log.h"

namespace {

constexpr int kLineBuffer = 256;

// Reads one line into `line` (at most 255 characters kept, terminated).
// Returns true when the line ended with '\n', false when the file ended first.
bool ReadLine(std::FILE* file, char (&line)[kLineBuffer])
{
    int length = 0;
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
        if (length < kLineBuffer - 1)
            line[length++] = static_cast<char>(c);
    }
    line[length] = '\0';
    return c == '\n';
}

} // namespace

std::FILE* OpenPeerConfiguration()
{
    platform::FileCheck check;
    std::FILE* file = platform::OpenRegularText("data\\theStrings.ini", kMostSettingsBytes, &check);
    if (check.irregular)
        platform::log::Error("settings: %s is not a regular file; it is not read, and there is no image link",
                             check.path.c_str());
    else if (check.cut)
        platform::log::Error("settings: %s is longer than %zu bytes; only those are read", check.path.c_str(),
                             kMostSettingsBytes);
    return file;
}

PeerConfiguration DefaultPeerConfiguration()
{
    PeerConfiguration configuration{};
    std::strcpy(configuration.address, "test");
    configuration.port = 1000;
    return configuration;
}

void ReadPeerConfiguration(std::FILE* file, PeerConfiguration& configuration)
{
    char line[kLineBuffer];
    while (ReadLine(file, line)) {
        if (std::strcmp(line, "[IP]") == 0) {
            ReadLine(file, line);
            std::memcpy(configuration.address, line, sizeof line);
        } else if (std::strcmp(line, "[Port]") == 0) {
            ReadLine(file, line);
            configuration.port = std::atoi(line);
        }
    }
}
