// The optional configuration file "data\theStrings.ini": the peer's address
// and port, each on the line after its marker line.
#pragma once

#include <cstddef>
#include <cstdio>

struct PeerConfiguration {
    char address[256];
    int port;
};

// Settings files are a few lines long; what lies beyond this is not read.
constexpr std::size_t kMostSettingsBytes = 65536;

// Opens "data\theStrings.ini" for reading, in text mode; null when there
// is none. Only a regular file is read (anything else in its place is
// refused with one line, as if there were no file), and only its first
// kMostSettingsBytes (a longer file is told in one line).
std::FILE* OpenPeerConfiguration();

// The values when the file names neither: "test" and 1000.
PeerConfiguration DefaultPeerConfiguration();

// Reads the marker lines "[IP]" and "[Port]" into `configuration`; a value
// the file does not give keeps what `configuration` holds. Lines are cut at
// 255 characters; the rest of a longer line is read and dropped.
void ReadPeerConfiguration(std::FILE* file, PeerConfiguration& configuration);
