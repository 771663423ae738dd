/*
 * Splits the body of an X file into tokens, with one Next() for the text form and one for the
 * binary form. TextTokens skips blanks and comments, then chooses by the first character;
 * BinaryTokens reads a two-byte code and whatever data belongs to it. Both only move forward
 * through a view of the caller's bytes, and the text of names and strings points into those bytes,
 * so they must outlive the tokens. Failures are reported as a Bad token, not by exceptions.
 */
#include "platform/d3dx/MeshXTokens.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::xfile {

namespace {

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// Narrower than IsNumberChar: an exponent letter may continue a number but not start one, so "e5"
// is a name.
bool IsNumberStart(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Binary token codes.
enum : uint16_t {
    kName = 1,
    kString = 2,
    kInteger = 3,
    kGuid = 5,
    kIntegerList = 6,
    kFloatList = 7,
    kOpenBrace = 10,
    kCloseBrace = 11,
    kFirstPunctuation = 12,  // ( ) [ ] < > .
    kLastPunctuation = 18,
    kComma = 19,
    kSemicolon = 20,
    kTemplate = 31,
    kFirstTypeKeyword = 40,
    kLastTypeKeyword = 53,
};

} // namespace

Token TextTokens::Next()
{
    SkipBlanksAndComments();
    if (pos >= text.size())
        return {TokenKind::End, {}};
    const char c = text[pos];
    const std::string_view one = text.substr(pos, 1);
    switch (c) {
    case '{':
        ++pos;
        return {TokenKind::Open, one};
    case '}':
        ++pos;
        return {TokenKind::Close, one};
    case ';':
    case ',':
        ++pos;
        return {TokenKind::Separator, one};
    case '[':
    case ']':
        ++pos;
        return {TokenKind::Other, one};
    case '"':
        return Delimited('"', TokenKind::String);
    case '<':
        return Delimited('>', TokenKind::Guid);
    default:
        break;
    }
    // "[...]" marks an open template.
    if (text.substr(pos, 3) == "...") {
        // Tested before numbers, because a dot can also start a number and "..." would come out as
        // a bad one.
        pos += 3;
        return {TokenKind::Other, text.substr(pos - 3, 3)};
    }
    // Digits, '-' and '.' are name characters too, so numbers must be tried first. A name can
    // contain them but not begin with them: "3ab" gives the number 3 and then the name "ab".
    if (IsNumberStart(c))
        return NumberToken();
    if (IsNameChar(c))
        return Word(TokenKind::Name, &IsNameChar);
    return {TokenKind::Bad, one};
}

void TextTokens::SkipBlanksAndComments()
{
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // A comment stops at its line break, which the next round removes as a blank. A single
            // '/' is not skipped and becomes a Bad token.
            ++pos;
        } else if (c == '#' || (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/')) {
            while (pos < text.size() && text[pos] != '\n')
                ++pos;
        } else {
            return;
        }
    }
}

// Returns what lies between the delimiters, without them. The first closing character ends it and
// there are no escapes, so a backslash in a file name comes through unchanged.
Token TextTokens::Delimited(char close, TokenKind kind)
{
    const size_t end = text.find(close, pos + 1);
    if (end == std::string_view::npos)
        return {TokenKind::Bad, "an unterminated string or GUID"};
    const Token t = {kind, text.substr(pos + 1, end - pos - 1)};
    pos = end + 1;
    return t;
}

Token TextTokens::Word(TokenKind kind, bool (*member)(char))
{
    const size_t start = pos;
    while (pos < text.size() && member(text[pos]))
        ++pos;
    return {kind, text.substr(start, pos - start)};
}

Token TextTokens::NumberToken()
{
    Token t = Word(TokenKind::Number, &IsNumberChar);
    // strtod needs a terminating zero, which a view into the file does not have.
    const std::string copy(t.text);
    char* end = nullptr;
    t.number = std::strtod(copy.c_str(), &end);
    // The whole run must convert: "1-2" consists of number characters, but strtod stops after the
    // 1, so it is Bad. Values that overflow to infinity are refused as well.
    if (end != copy.c_str() + copy.size() || !std::isfinite(t.number))
        return {TokenKind::Bad, t.text};
    return t;
}

bool BinaryTokens::Read(void* out, size_t size)
{
    // `pos` never exceeds the size, so comparing with the bytes left cannot wrap, as `pos + size`
    // could. Nothing is consumed on failure.
    if (size > bytes.size() - pos)
        return false;
    std::memcpy(out, bytes.data() + pos, size);
    pos += size;
    return true;
}

// A count of items of `bytesEach` bytes that must all lie in the file.
bool BinaryTokens::ReadCount(uint32_t& count, size_t bytesEach)
{
    // The right side runs after Read has moved past the count, so it measures only the bytes that
    // follow. The 64-bit product keeps a huge count from wrapping to a small one.
    return Read(&count, 4) && static_cast<uint64_t>(count) * bytesEach <= bytes.size() - pos;
}

// Call only while listLeft is above zero. The results of Read go unchecked because ReadCount has
// already made sure that the whole list lies in the file.
Token BinaryTokens::ListItem()
{
    --listLeft;
    Token t = {TokenKind::Number, {}};
    if (!listOfFloats) {
        uint32_t value = 0;
        Read(&value, 4);
        t.number = value;
    } else if (doubles) {
        double value = 0;
        Read(&value, 8);
        t.number = value;
    } else {
        float value = 0;
        Read(&value, 4);
        t.number = value;
    }
    if (!std::isfinite(t.number))
        return {TokenKind::Bad, "a number that is not finite"};
    return t;
}

Token BinaryTokens::Next()
{
    // An open list comes first: the bytes at `pos` are then its items, not a token code.
    if (listLeft > 0)
        return ListItem();
    if (pos == bytes.size())
        return {TokenKind::End, {}};
    uint16_t code = 0;
    if (!Read(&code, 2))
        return {TokenKind::Bad, "a cut token"};
    uint32_t count = 0;
    switch (code) {
    case kName:
    case kString: {
        if (!ReadCount(count, 1))
            return {TokenKind::Bad, "a name or string longer than the file"};
        const Token t = {code == kName ? TokenKind::Name : TokenKind::String, bytes.substr(pos, count)};
        pos += count;
        return t;
    }
    case kInteger:
        if (!Read(&count, 4))
            return {TokenKind::Bad, "a cut integer"};
        // `count` holds the integer itself here, taken as unsigned; a double represents each
        // 32-bit value exactly.
        return {TokenKind::Number, {}, static_cast<double>(count)};
    case kGuid:
        if (16 > bytes.size() - pos)
            return {TokenKind::Bad, "a cut GUID"};
        pos += 16;
        return {TokenKind::Guid, {}};
    case kIntegerList:
    case kFloatList:
        listOfFloats = code == kFloatList;
        // The item width must match what ListItem reads: five integers take 20 bytes, five 64-bit
        // floats 40.
        if (!ReadCount(count, listOfFloats && doubles ? 8 : 4))
            return {TokenKind::Bad, "a list longer than the file"};
        listLeft = count;
        // A list has no token of its own, so its start is reported as a separator, which an object
        // body ignores. A list of three gives one separator and then three numbers; an empty list
        // gives the separator alone.
        return {TokenKind::Separator, {}};
    case kOpenBrace:
        return {TokenKind::Open, {}};
    case kCloseBrace:
        return {TokenKind::Close, {}};
    case kComma:
    case kSemicolon:
        return {TokenKind::Separator, {}};
    case kTemplate:
        // Given as a name so that the parser recognises it by the same comparison as in the text
        // form.
        return {TokenKind::Name, "template"};
    default:
        if ((code >= kFirstPunctuation && code <= kLastPunctuation) ||
            (code >= kFirstTypeKeyword && code <= kLastTypeKeyword))
            return {TokenKind::Other, {}};
        return {TokenKind::Bad, "an unknown token"};
    }
}

} // namespace platform::xfile
