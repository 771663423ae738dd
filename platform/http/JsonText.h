// JSON written in one pass: objects, arrays, strings escaped as the format
// asks, numbers, booleans and null; commas go where they belong.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::http {

class JsonText {
public:
    JsonText& BeginObject();
    JsonText& EndObject();
    JsonText& BeginArray();
    JsonText& EndArray();
    // The name of the next member of the open object.
    JsonText& Key(std::string_view name);
    JsonText& String(std::string_view value);
    JsonText& Number(double value);
    JsonText& Bool(bool value);
    JsonText& Null();
    // A time in milliseconds since the epoch; 0 (not known) is null.
    JsonText& Time(long long ms);

    const std::string& Text() const { return text; }

private:
    void BeforeValue();

    std::string text;
    // Per open object or array: whether it holds a value yet.
    std::vector<bool> filled;
    bool afterKey = false;
};

// `value` as a JSON string literal, quotes included.
void AppendJsonString(std::string* out, std::string_view value);

} // namespace platform::http
