#pragma once
// A small non-validating XML reader that walks a NUL-terminated document once, in place: names,
// values and texts are reported as pointer and length into the document, nothing is copied or
// allocated. Elements nest at most 64 deep and carry at most 64 attributes. A malformed document
// ends the walk; the events reported up to there stand, and Parse says where it stopped.

#include <cstdint>

namespace zt::core::xml {

struct Attribute {
    const char* name;
    uint32_t nameLen;
    const char* value;
    uint32_t valueLen;
};

namespace detail {
struct Element {
    const char* name;
    uint32_t len;
};
}  // namespace detail

class ICallback {
public:
    virtual ~ICallback() = default;
    virtual void StartDocument(const detail::Element& root) = 0;  // the first element opened
    virtual void EndDocument() = 0;                                // that element closed
    virtual void StartElement(const char* name, uint32_t nameLen, const Attribute* attributes, uint32_t count) = 0;
    virtual void EndElement(const char* name, uint32_t nameLen) = 0;
    virtual void Characters(const char* text, uint32_t length, char end) = 0;  // end: '<' or NUL
    virtual void Cdata(const char* text, uint32_t length) = 0;
    virtual int GetErrorCount() = 0;
};

struct ParseResult {
    bool ok;          // read to the end or to the root's close, every element closed
    uint32_t offset;  // where reading stopped: the end, or the start of what failed
};

enum ElementType { OPEN = 0, CLOSE = 1 };

inline constexpr uint32_t kMaxDepth = 64;
inline constexpr uint32_t kMaxAttributes = 64;

class StateParser {
public:
    StateParser(const char* document, ICallback* callback);
    ParseResult Parse();

private:
    bool ParseState();
    bool ParseBegin();
    bool ParseElement();
    bool ParseConstruct();  // text, CDATA or one tag, from the cursor
    bool HandlePCData();
    bool HandleCloseTag(ElementType type, const detail::Element& element);
    bool PushElement(const detail::Element& element);
    bool PopElement(detail::Element* element);
    bool ParseAttributes();
    bool AddAttribute(const Attribute& attribute);
    void SkipWhite();
    void SkipWhiteAndComments();
    bool CheckCdata();
    uint32_t NameLength(const char* p) const;

    const char* mStart;
    const char* mData;  // the cursor
    int mState = 0;     // 0 before the declaration, 1 in elements, 2 done
    ICallback* mCallback;
    uint32_t mStackTop = 0;
    detail::Element mStack[kMaxDepth];
    uint32_t mAttribCount = 0;
    Attribute mAttributes[kMaxAttributes];
};

class Parser {
public:
    explicit Parser(ICallback* callback) : mCallback(callback) {}
    ParseResult Parse(const char* document);

private:
    ICallback* mCallback;
};

}  // namespace zt::core::xml
