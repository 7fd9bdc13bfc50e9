// XML documents through the reader, every event's text checked to lie inside the document.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/FuzzSupport.h"
#include "ztcore/Xml.h"

namespace {

using namespace zt::core::xml;

class Checker final : public ICallback {
public:
    Checker(const char* begin, size_t size) : mBegin(begin), mEnd(begin + size) {}
    void StartDocument(const detail::Element& root) override { Inside(root.name, root.len); }
    void EndDocument() override {}
    void StartElement(const char* name, uint32_t nameLen, const Attribute* attributes, uint32_t count) override {
        Inside(name, nameLen);
        if (count > kMaxAttributes) Fail("too many attributes");
        for (uint32_t i = 0; i < count; ++i) {
            Inside(attributes[i].name, attributes[i].nameLen);
            Inside(attributes[i].value, attributes[i].valueLen);
        }
    }
    void EndElement(const char* name, uint32_t nameLen) override { Inside(name, nameLen); }
    void Characters(const char* text, uint32_t length, char) override { Inside(text, length); }
    void Cdata(const char* text, uint32_t length) override { Inside(text, length); }
    int GetErrorCount() override { return 0; }

private:
    void Inside(const char* p, uint32_t length) {
        if (length && (!p || p < mBegin || p + length > mEnd)) Fail("an event's text lies outside the document");
    }
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
    const char* mBegin;
    const char* mEnd;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader takes a NUL-terminated document.
    const std::string document(reinterpret_cast<const char*>(data), size);
    Checker checker(document.c_str(), size);
    Parser parser(&checker);
    const ParseResult result = parser.Parse(document.c_str());
    if (result.offset > size) {
        std::fprintf(stderr, "stopped at %u of %zu bytes\n", result.offset, size);
        std::abort();
    }
    return 0;
}
