#pragma once
// A character reader and tokenizer over a text held in memory (not owned): the credits list and
// the front end's sound maps read their text files with it. Carriage returns are skipped, so
// CR LF line ends read as LF ones. A token keeps at most kMaxToken characters; the rest of a
// longer one is read past and dropped, so the next token starts after it.

#include <cstdint>

namespace Vyk {

class cTextParser {
public:
    static constexpr int32_t kMaxToken = 255;

    cTextParser() = default;

    void Init(const char* text, int32_t length);  // rewinds and reads the first character
    char readByte();                              // the next character; 0 (and isEOF) at the end
    void SkipSpace();
    void SkipLine();                              // past the next line feed
    void SkipToken(const char* text, bool unused);  // as many characters as the text has
    static bool IsCharInString(char c, const char* set);  // false for a null set
    // Up to the end, white space, a line feed, "(", ")", "," or a delimiter; that stop is not read.
    const char* GetToken(const char* delimiters);
    const char* GetTokenStripQuotes();  // one opening quote, the text, the closing quote read past
    int32_t GetInteger(const char* delimiters);  // 0 for a token that is no decimal integer
    float GetFloat(const char* delimiters);      // 0 for a token that is no decimal number

    int32_t bufLen = 0;
    int32_t bufIndex = 0;  // of the next character
    const char* buf = nullptr;
    uint8_t isEOF = 0;
    char curChar = 0;
    int32_t curLineNum = 0;  // line feeds read
    char curToken[kMaxToken + 1] = {};

private:
    void Append(int32_t& length);  // the current character onto the token, when it has room
};

}  // namespace Vyk
