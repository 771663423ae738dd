/*
 * Writes the server's messages to the operator's log and turns outside text into a form fit for
 * it. Info and Error both pass through Write, which asks `bursts` for leave before it formats
 * anything. Summarise and MillisecondsToSummary work on the same `bursts`, with the time given by
 * the caller.
 */
#include "tools/imageserver/ServerLog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/log.h"
#include "platform/multimedia.h"

namespace imageserver {
namespace {

// Indexed by the value of Event, so the order must match the enum. A new event needs a name here
// and a higher kEventKinds; a missing name would leave a null pointer.
const char* const kEventNames[kEventKinds] = {
    "connection", "registration", "departure", "registration time-out", "turned-away connection",
    "failed send", "folder",      "file",         "ignored registration",  "closed connection",
    "failed accept",
};

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0:
// no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t Utf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads a byte unchecked, so `text` must not be empty.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // The lead narrows the range of the second byte: E0 80 is overlong, ED A0 begins a surrogate
    // and F4 90 lies past U+10FFFF, so all three give 0.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    // The size test comes before byte(1), which may not exist.
    if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

} // namespace

std::string Dotted(std::uint32_t address)
{
    // Network order puts the first number at the lowest address, so reading bytes in memory order
    // works on any host: 7F 00 00 01 gives 127.0.0.1.
    const auto* b = reinterpret_cast<const unsigned char*>(&address);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

std::string Printable(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const std::size_t sequence = c >= 0x80 ? Utf8Length(name.substr(i)) : 1;
        // U+0080 to U+009F are controls too, which some terminals obey.
        const bool c1Control = c == 0xC2 && sequence == 2 && static_cast<unsigned char>(name[i + 1]) < 0xA0;
        // Doubled so that a name holding a backslash and an `n` differs from one holding a line
        // break.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F || sequence == 0 || c1Control) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else {
            out.append(name.substr(i, sequence));
            i += sequence;
            continue;
        }
        // One byte is escaped at a time: C2 9B becomes `\xc2`, then the lone 9B fails as a lead
        // and becomes `\x9b`.
        ++i;
    }
    return out;
}


ServerLog::ServerLog() : bursts(kEventNames, kEventKinds) {}

void ServerLog::Info(Event event, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(platform::log::Level::Info, event, format, arguments);
    va_end(arguments);
}

void ServerLog::Error(Event event, const char* format, ...)
{
    // Counted before Write, which may hold the line back.
    ++errors;
    va_list arguments;
    va_start(arguments, format);
    Write(platform::log::Level::Error, event, format, arguments);
    va_end(arguments);
}

void ServerLog::Write(platform::log::Level level, Event event, const char* format, va_list arguments)
{
    if (!bursts.Admit(static_cast<int>(event), timeGetTime()))
        return;
    char line[900];
    // Text beyond 899 characters is cut off.
    std::vsnprintf(line, sizeof line, format, arguments);
    // The finished line goes through "%s", so a percent sign in a file name is not read as a
    // format.
    if (level == platform::log::Level::Error)
        platform::log::Error("%s", line);
    else
        platform::log::Info("%s", line);
}

void ServerLog::Summarise(std::uint32_t now)
{
    bursts.Summarise(now);
}

int ServerLog::MillisecondsToSummary(std::uint32_t now) const
{
    return bursts.MillisecondsToSummary(now);
}

} // namespace imageserver
