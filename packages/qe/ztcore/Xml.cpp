#include "ztcore/Xml.h"

#include <array>
#include <cstring>
#include <string_view>

namespace zt::core::xml {

namespace {

// Both tables include NUL, as the reader's scans treat the terminator as a delimiter; every
// scan below still stops at it explicitly.
constexpr std::array<bool, 256> MakeWhiteSpace() {
    std::array<bool, 256> t{};
    for (unsigned char c : {' ', '\t', '\n', '\r', '\0'}) t[c] = true;
    return t;
}
constexpr std::array<bool, 256> MakeNameCharacters() {
    std::array<bool, 256> t{};
    for (int c = '0'; c <= '9'; ++c) t[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (unsigned char c : std::string_view("_.,%[]:\\-'&+;")) t[c] = true;
    t[0] = true;
    return t;
}
constexpr std::array<bool, 256> kIsWhiteSpace = MakeWhiteSpace();
constexpr std::array<bool, 256> kIsAlphaNumeric = MakeNameCharacters();

bool IsWhite(char c) { return c && kIsWhiteSpace[static_cast<uint8_t>(c)]; }
bool IsNameChar(char c) { return c && kIsAlphaNumeric[static_cast<uint8_t>(c)]; }

// True when `text` starts at p; stops at the document's NUL.
bool At(const char* p, const char* text) {
    for (; *text; ++p, ++text)
        if (*p != *text) return false;
    return true;
}

}  // namespace

StateParser::StateParser(const char* document, ICallback* callback)
    : mStart(document), mData(document), mCallback(callback) {}

ParseResult StateParser::Parse() {
    bool ok = true;
    while (ok && mState != 2 && *mData) ok = ParseState();
    return ParseResult{ok && mStackTop == 0, uint32_t(mData - mStart)};
}

bool StateParser::ParseState() {
    if (mState == 0) return ParseBegin();
    if (mState == 1) return ParseElement();
    return false;
}

bool StateParser::ParseBegin() {
    mState = 1;
    if (!At(mData, "<?xml")) return true;
    for (const char* p = mData + 5; *p; ++p) {
        if (*p == '>' && p[-1] == '?') {
            mData = p + 1;
            return true;
        }
    }
    return false;  // an unterminated declaration
}

void StateParser::SkipWhite() {
    while (IsWhite(*mData)) ++mData;
}

void StateParser::SkipWhiteAndComments() {
    SkipWhite();
    while (At(mData, "<!--")) {
        mData += 4;
        for (;;) {
            while (*mData && *mData != '>') ++mData;
            if (!*mData) return;
            ++mData;
            if (mData[-2] == '-' && mData[-3] == '-') break;
        }
        SkipWhite();
    }
}

uint32_t StateParser::NameLength(const char* p) const {
    uint32_t n = 0;
    while (IsNameChar(p[n])) ++n;
    return n;
}

bool StateParser::HandlePCData() {
    const char* start = mData;
    while (*mData && *mData != '<') {
        if (*mData == '>') return false;
        ++mData;
    }
    mCallback->Characters(start, uint32_t(mData - start), *mData);
    return true;
}

bool StateParser::CheckCdata() {
    if (!At(mData, "![CDATA[")) return false;
    mData += 8;
    const char* start = mData;
    for (; mData[0] && mData[1] && mData[2]; ++mData) {
        if (At(mData, "]]>")) {
            mCallback->Cdata(start, uint32_t(mData - start));
            mData += 3;
            return true;
        }
    }
    mData += std::strlen(mData);  // unterminated: the rest of the document was its content
    return true;
}

bool StateParser::ParseElement() {
    SkipWhiteAndComments();
    if (!*mData) return true;
    // A failed step leaves the cursor at the start of what failed, so that it can be pointed at.
    const char* start = mData;
    if (ParseConstruct()) return true;
    mData = start;
    return false;
}

bool StateParser::ParseConstruct() {
    if (*mData != '<') return HandlePCData();
    ++mData;
    if (CheckCdata()) return true;
    const ElementType type = *mData == '/' ? CLOSE : OPEN;
    if (type == CLOSE) ++mData;
    const detail::Element element{mData, NameLength(mData)};
    // A tag without a name is not a tag ("<>", "</>", "<!DOCTYPE"...).
    if (element.len == 0) return false;
    mData += element.len;
    SkipWhite();
    mAttribCount = 0;
    if (IsNameChar(*mData)) {
        if (type == CLOSE) return false;
        if (!ParseAttributes()) return false;
    }
    if (mData[0] == '/' && mData[1] == '>') {
        if (type == CLOSE) return false;
        mData += 2;
        mCallback->StartElement(element.name, element.len, mAttributes, mAttribCount);
        mCallback->EndElement(element.name, element.len);
        return true;
    }
    if (*mData == '>') return HandleCloseTag(type, element);
    return false;
}

bool StateParser::HandleCloseTag(ElementType type, const detail::Element& element) {
    ++mData;
    if (type == OPEN) {
        const bool first = mStackTop == 0;
        if (!PushElement(element)) return false;
        if (first) mCallback->StartDocument(element);
        mCallback->StartElement(element.name, element.len, mAttributes, mAttribCount);
        return true;
    }
    detail::Element open;
    if (!PopElement(&open)) return false;
    // The closing name need only match the start of the open one.
    if (open.len < element.len || std::memcmp(open.name, element.name, element.len) != 0) return false;
    mCallback->EndElement(open.name, open.len);
    if (mStackTop == 0) {
        mCallback->EndDocument();
        mState = 2;
    }
    return true;
}

bool StateParser::PushElement(const detail::Element& element) {
    if (mStackTop == kMaxDepth) return false;
    mStack[mStackTop++] = element;
    return true;
}

bool StateParser::PopElement(detail::Element* element) {
    if (mStackTop == 0) return false;
    *element = mStack[--mStackTop];
    return true;
}

bool StateParser::AddAttribute(const Attribute& attribute) {
    if (mAttribCount == kMaxAttributes) return false;
    mAttributes[mAttribCount++] = attribute;
    return true;
}

bool StateParser::ParseAttributes() {
    for (;;) {
        Attribute a{mData, NameLength(mData), nullptr, 0};
        if (a.nameLen == 0) return false;
        mData += a.nameLen;
        SkipWhite();
        if (*mData != '=') return false;
        ++mData;
        SkipWhite();
        const char quote = *mData;
        if (quote != '"' && quote != '\'') return false;
        a.value = ++mData;
        while (*mData && *mData != quote) ++mData;
        if (!*mData) return mAttribCount > 0;  // the end of the document ends the list
        a.valueLen = uint32_t(mData - a.value);
        ++mData;
        if (!AddAttribute(a)) return false;
        SkipWhite();
        if (*mData == '>' || *mData == '/') return true;
    }
}

ParseResult Parser::Parse(const char* document) {
    StateParser parser(document, mCallback);
    return parser.Parse();
}

}  // namespace zt::core::xml
