#include "platform/http/JsonText.h"

#include <cmath>
#include <cstdio>

#include "platform/http/Number.h"

namespace platform::http {

void AppendJsonString(std::string* out, std::string_view value)
{
    out->push_back('"');
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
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
