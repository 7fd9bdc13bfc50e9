#include "motionkit/sstring.h"

#include <cstring>

#include "motionkit/heapmm.h"

namespace RuRode {

sstring::~sstring() { kitDeleteArray(mText); }

uint32_t sstring::length() const { return mText ? uint32_t(std::strlen(mText)) : 0; }

void sstring::add(const char* text) {
    uint32_t oldLength = length();
    uint32_t addLength = uint32_t(std::strlen(text));
    char* joined = kitNewArray<char>(oldLength + addLength + 1);
    if (!joined) return;
    if (oldLength) std::memcpy(joined, mText, oldLength);
    std::memcpy(joined + oldLength, text, addLength + 1);
    kitDeleteArray(mText);
    mText = joined;
}

}  // namespace RuRode
