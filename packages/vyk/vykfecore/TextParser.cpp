#include "vykfecore/TextParser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vyk {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

void cTextParser::Init(const char* text, int32_t length) {
    buf = text;
    bufLen = text && length > 0 ? length : 0;
    bufIndex = 0;
    isEOF = 0;
    curLineNum = 0;
    curChar = 0;
    curToken[0] = '\0';
    readByte();
}

char cTextParser::readByte() {
    for (;;) {
        if (bufIndex >= bufLen) {
            isEOF = 1;
            curChar = 0;
            return curChar;
        }
        curChar = buf[bufIndex++];
        if (curChar == '\r') continue;
        if (curChar == '\n') ++curLineNum;
        return curChar;
    }
}

void cTextParser::SkipSpace() {
    while (!isEOF && IsSpace(curChar)) readByte();
}

void cTextParser::SkipLine() {
    while (!isEOF && curChar != '\n') readByte();
    if (!isEOF) readByte();
}

void cTextParser::SkipToken(const char* text, bool) {
    SkipSpace();
    for (size_t n = text ? std::strlen(text) : 0; n > 0 && !isEOF; --n) readByte();
}

bool cTextParser::IsCharInString(char c, const char* set) {
    if (!set) return false;
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

void cTextParser::Append(int32_t& length) {
    if (length < kMaxToken) curToken[length++] = curChar;
}

const char* cTextParser::GetToken(const char* delimiters) {
    SkipSpace();
    int32_t length = 0;
    while (!isEOF && !IsSpace(curChar) && curChar != '(' && curChar != ')' && curChar != ',' && !IsCharInString(curChar, delimiters)) {
        Append(length);
        readByte();
    }
    curToken[length] = '\0';
    return curToken;
}

const char* cTextParser::GetTokenStripQuotes() {
    SkipSpace();
    readByte();  // the opening quote
    int32_t length = 0;
    while (!isEOF && curChar != '"') {
        Append(length);
        readByte();
    }
    curToken[length] = '\0';
    readByte();  // past the closing quote
    return curToken;
}

int32_t cTextParser::GetInteger(const char* delimiters) {
    SkipSpace();
    const char* token = GetToken(delimiters);
    char* end = nullptr;
    const long value = std::strtol(token, &end, 10);
    if (end == token || value > INT32_MAX || value < INT32_MIN) return 0;
    return int32_t(value);
}

float cTextParser::GetFloat(const char* delimiters) {
    SkipSpace();
    const char* token = GetToken(delimiters);
    char* end = nullptr;
    const float value = std::strtof(token, &end);
    return end == token || !std::isfinite(value) ? 0.0f : value;
}

}  // namespace Vyk
