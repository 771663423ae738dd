#include "app/Configuration.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "network/Addresses.h"
#include "platform/files.h"
#include "platform/log.h"

namespace {

constexpr int kLineBuffer = 256;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Reads one line into `line` (at most 255 characters kept, terminated);
// `cut` tells whether more was dropped. Returns true when the line ended with
// '\n', false when the file ended first.
bool ReadLine(std::FILE* file, char (&line)[kLineBuffer], bool* cut)
{
    int length = 0;
    int c;
    *cut = false;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
        if (length < kLineBuffer - 1)
            line[length++] = static_cast<char>(c);
        else
            *cut = true;
    }
    line[length] = '\0';
    return c == '\n';
}

enum class Marker { None, Ip, Port };

Marker ExactMarker(const std::string& text)
{
    if (text == "[IP]")
        return Marker::Ip;
    if (text == "[Port]")
        return Marker::Port;
    return Marker::None;
}

const char* MarkerName(Marker marker)
{
    return marker == Marker::Ip ? "[IP]" : "[Port]";
}

// The line without a byte-order mark in front and white space after, as a
// Windows editor or a careless hand leaves a marker line.
std::string Tidied(const char* line)
{
    std::string text(line);
    if (text.compare(0, 3, kByteOrderMark) == 0)
        text.erase(0, 3);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A line shown in a note: in quotes, anything unprintable as \xNN.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            quoted += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            quoted += escaped;
        }
    }
    return quoted + "\"";
}

class NoteTaker {
public:
    explicit NoteTaker(std::vector<ConfigurationNote>* list) : notes(list) {}
    void Warn(int line, const std::string& text)
    {
        if (notes)
            notes->push_back({line, true, text});
    }
    void Default(const std::string& text)
    {
        if (notes)
            notes->push_back({0, false, text});
    }

private:
    std::vector<ConfigurationNote>* notes;
};

// A port line is plain when it holds a number from 1 to 65535 and nothing
// else but blanks; any other is read as atoi reads it, and said so.
void CheckPort(const char* text, int port, int line, NoteTaker& notes)
{
    const char* c = text;
    while (std::isspace(static_cast<unsigned char>(*c)))
        ++c;
    const char* digits = c;
    while (std::isdigit(static_cast<unsigned char>(*c)))
        ++c;
    const bool onlyDigits = c > digits && Tidied(c).empty();
    if (onlyDigits && port >= 1 && port <= 65535)
        return;
    std::string made = "port " + Quoted(text) + " read as " + std::to_string(port);
    if (PortAsUsed(port) != port)
        made += ", which the link uses as " + std::to_string(PortAsUsed(port));
    notes.Warn(line, made);
}

void CheckAddress(const char* text, int line, NoteTaker& notes)
{
    if (*text == '\0') {
        notes.Warn(line, "the address line is empty");
        return;
    }
    for (const char* c = text; *c; ++c) {
        if (std::isspace(static_cast<unsigned char>(*c)) || std::iscntrl(static_cast<unsigned char>(*c))) {
            notes.Warn(line, "address " + Quoted(text) + " has blanks or control characters, used as it stands");
            return;
        }
    }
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

void ReadPeerConfiguration(std::FILE* file, PeerConfiguration& configuration, std::vector<ConfigurationNote>* list)
{
    NoteTaker notes(list);
    char line[kLineBuffer];
    int number = 0;
    bool cut = false;
    bool namedAddress = false;
    bool namedPort = false;
    for (;;) {
        const bool ended = ReadLine(file, line, &cut);
        ++number;
        if (!ended) {
            if (line[0] != '\0')
                notes.Warn(number, Quoted(line) + " has no line end, so it is not read");
            break;
        }
        if (cut)
            notes.Warn(number, "longer than 255 characters; the rest is dropped");
        const std::string tidied = Tidied(line);
        const Marker marker = ExactMarker(tidied);
        if (marker == Marker::None) {
            if (EqualsIgnoringCase(tidied, "[IP]") || EqualsIgnoringCase(tidied, "[Port]"))
                notes.Warn(number, Quoted(line) + " is not a marker (they are \"[IP]\" and \"[Port]\", letter case "
                                                  "counts), ignored");
            continue;
        }
        if (tidied != line)
            notes.Warn(number, Quoted(line) + " read as " + MarkerName(marker));
        const int markerLine = number;
        const bool valueEnded = ReadLine(file, line, &cut);
        if (valueEnded || line[0] != '\0')
            ++number;
        if (cut)
            notes.Warn(number, "longer than 255 characters; the rest is dropped");
        if (marker == Marker::Ip) {
            std::memcpy(configuration.address, line, sizeof line);
            namedAddress = true;
            if (number == markerLine)
                notes.Warn(markerLine, "nothing follows \"[IP]\": the address is read as empty");
            else
                CheckAddress(line, number, notes);
        } else {
            configuration.port = std::atoi(line);
            namedPort = true;
            if (number == markerLine)
                notes.Warn(markerLine, "nothing follows \"[Port]\": the port is read as 0");
            else
                CheckPort(line, configuration.port, number, notes);
        }
    }
    if (!namedAddress)
        notes.Default("no [IP] line: the image server is looked up as \"" + std::string(configuration.address) + "\"");
    if (!namedPort)
        notes.Default("no [Port] line: port " + std::to_string(configuration.port) + " is used");
}

std::string DescribeNote(const std::string& fileName, const ConfigurationNote& note)
{
    if (note.line == 0)
        return fileName + ": " + note.text;
    return fileName + " line " + std::to_string(note.line) + ": " + note.text;
}

void LogConfigurationNotes(const std::string& fileName, const std::vector<ConfigurationNote>& notes)
{
    for (const ConfigurationNote& note : notes) {
        const std::string line = DescribeNote(fileName, note);
        if (note.warning)
            platform::log::Warning("%s", line.c_str());
        else
            platform::log::Info("%s", line.c_str());
    }
}
