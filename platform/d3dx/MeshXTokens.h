// The two spellings of the X model format as one stream of tokens: the text
// form and the binary form (with 32- or 64-bit floats). Lists of numbers in
// the binary form come out one number at a time, so the parser sees the
// same stream either way. Every length read from a binary file is checked
// against the bytes left before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::xfile {

enum class TokenKind {
    End,
    Name,
    Number,
    String,
    Open,       // {
    Close,      // }
    Guid,
    Separator,  // ; or ,
    Other,      // punctuation and keywords that only template definitions use
    Bad,        // something no X file holds; `text` says what
};

struct Token {
    TokenKind kind;
    std::string_view text;  // names, strings, and what a Bad token was
    double number = 0.0;
};

class TokenSource {
public:
    virtual ~TokenSource() = default;
    virtual Token Next() = 0;
};

class TextTokens : public TokenSource {
public:
    explicit TextTokens(std::string_view text) : text(text) {}
    Token Next() override;

private:
    void SkipBlanksAndComments();
    Token Delimited(char close, TokenKind kind);
    Token Word(TokenKind kind, bool (*member)(char));
    Token NumberToken();

    std::string_view text;
    size_t pos = 0;
};

class BinaryTokens : public TokenSource {
public:
    BinaryTokens(std::string_view bytes, bool doubles) : bytes(bytes), doubles(doubles) {}
    Token Next() override;

private:
    bool Read(void* out, size_t size);
    bool ReadCount(uint32_t& count, size_t bytesEach);
    Token ListItem();

    std::string_view bytes;
    bool doubles;
    size_t pos = 0;
    uint32_t listLeft = 0;
    bool listOfFloats = false;
};

} // namespace platform::xfile
