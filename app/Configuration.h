// The optional configuration file "data\theStrings.ini": the peer's address
// and port, each on the line after its marker line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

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

// What the reader noticed: an odd line and what was made of it, or a value
// the file does not give and the default kept for it.
struct ConfigurationNote {
    int line;     // counted from 1; 0 for a note on the whole file
    bool warning; // an odd line; otherwise a default in use
    std::string text;
};

// Reads the marker lines "[IP]" and "[Port]" into `configuration`; a value
// the file does not give keeps what `configuration` holds. A marker line
// may carry a byte-order mark in front and white space after it. Lines are
// cut at 255 characters; the rest of a longer line is read and dropped.
// With `notes`, each odd line and each default in use adds a note.
void ReadPeerConfiguration(std::FILE* file, PeerConfiguration& configuration,
                           std::vector<ConfigurationNote>* notes = nullptr);

// "FILE line N: TEXT" (or "FILE: TEXT" for the whole file).
std::string DescribeNote(const std::string& fileName, const ConfigurationNote& note);
// Each note into the log: odd lines as warnings, defaults as information.
void LogConfigurationNotes(const std::string& fileName, const std::vector<ConfigurationNote>& notes);
