#include "platform/http/JsonText.h"

#include <cmath>
#include <cstdio>

#include "platform/http/Number.h"

namespace platform::http {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8SequenceLength(std::string_view text)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    }
    if (length == 0 || text.size() < length)
        return 0;
    unsigned code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code >= least && code <= 0x10FFFF && !surrogate ? length : 0;
}

} // namespace

// File names and device names are bytes, not always UTF-8: a byte that
// starts no well-formed sequence becomes U+FFFD, so that the text stays JSON.
void AppendJsonString(std::string* out, std::string_view value)
{
    out->push_back('"');
    for (std::size_t i = 0; i < value.size();) {
        const char c = value[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = Utf8SequenceLength(value.substr(i));
            if (length == 0) {
                out->append("\xEF\xBF\xBD");
                ++i;
            } else {
                out->append(value.substr(i, length));
                i += length;
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            out->push_back('\\');
            out->push_back(c);
        } else if (c == '\n') {
            out->append("\\n");
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out->append(escaped);
        } else {
            out->push_back(c);
        }
        ++i;
    }
    out->push_back('"');
}

void JsonText::BeforeValue()
{
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (!filled.empty()) {
        if (filled.back())
            text.push_back(',');
        filled.back() = true;
    }
}

JsonText& JsonText::BeginObject()
{
    BeforeValue();
    text.push_back('{');
    filled.push_back(false);
    return *this;
}

JsonText& JsonText::EndObject()
{
    text.push_back('}');
    filled.pop_back();
    return *this;
}

JsonText& JsonText::BeginArray()
{
    BeforeValue();
    text.push_back('[');
    filled.push_back(false);
    return *this;
}

JsonText& JsonText::EndArray()
{
    text.push_back(']');
    filled.pop_back();
    return *this;
}

JsonText& JsonText::Key(std::string_view name)
{
    BeforeValue();
    AppendJsonString(&text, name);
    text.push_back(':');
    afterKey = true;
    return *this;
}

JsonText& JsonText::String(std::string_view value)
{
    BeforeValue();
    AppendJsonString(&text, value);
    return *this;
}

// JSON has no infinities or NaN: they are written as null.
JsonText& JsonText::Number(double value)
{
    BeforeValue();
    if (!std::isfinite(value)) {
        text.append("null");
        return *this;
    }
    AppendNumber(&text, value);
    return *this;
}

JsonText& JsonText::Bool(bool value)
{
    BeforeValue();
    text.append(value ? "true" : "false");
    return *this;
}

JsonText& JsonText::Null()
{
    BeforeValue();
    text.append("null");
    return *this;
}

JsonText& JsonText::Time(long long ms)
{
    return ms > 0 ? Number(static_cast<double>(ms)) : Null();
}

} // namespace platform::http
