#include "tools/xml/XmlTool.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ztcore/Xml.h"

namespace corvalo::tools {

namespace {

// Control characters are escaped so that every event stays on one line.
void PutEscaped(std::FILE* out, const char* text, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        switch (text[i]) {
        case '\n': std::fputs("\\n", out); break;
        case '\r': std::fputs("\\r", out); break;
        case '\t': std::fputs("\\t", out); break;
        case '\\': std::fputs("\\\\", out); break;
        default: std::fputc(text[i], out);
        }
    }
}

class EventPrinter final : public zt::core::xml::ICallback {
public:
    explicit EventPrinter(std::FILE* out) : mOut(out) {}
    void StartDocument(const zt::core::xml::detail::Element&) override {}
    void EndDocument() override {}
    void StartElement(const char* name, uint32_t len, const zt::core::xml::Attribute* attributes,
                      uint32_t count) override {
        Line("start ", name, len);
        for (uint32_t i = 0; i < count; ++i) {
            std::fputs("attr ", mOut);
            PutEscaped(mOut, attributes[i].name, attributes[i].nameLen);
            std::fputc('=', mOut);
            PutEscaped(mOut, attributes[i].value, attributes[i].valueLen);
            std::fputc('\n', mOut);
        }
    }
    void EndElement(const char* name, uint32_t len) override { Line("end ", name, len); }
    void Characters(const char* text, uint32_t len, char) override { Line("text ", text, len); }
    void Cdata(const char* text, uint32_t len) override { Line("text ", text, len); }
    int GetErrorCount() override { return 0; }

private:
    void Line(const char* kind, const char* text, uint32_t len) {
        std::fputs(kind, mOut);
        PutEscaped(mOut, text, len);
        std::fputc('\n', mOut);
    }
    std::FILE* mOut;
};

}  // namespace

int PrintXmlEvents(std::string_view document, const char* name, std::FILE* out, std::FILE* err) {
    const std::string text(document);  // the reader needs the terminating NUL
    EventPrinter printer(out);
    zt::core::xml::Parser parser(&printer);
    const zt::core::xml::ParseResult result = parser.Parse(text.c_str());
    // The reader stops at a NUL byte; one inside the file is damage, not the end.
    const bool strayNul = result.offset < text.size() && text[result.offset] == 0;
    if (result.ok && !strayNul) return 0;
    unsigned line = 1, column = 1;
    for (uint32_t i = 0; i < result.offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    std::fprintf(err, "corvalo-tool xml: %s:%u:%u: %s\n", name, line, column,
                 strayNul ? "NUL byte in the document" : "malformed document");
    return 1;
}

int RunXml(int argc, const char* const* argv) {
    if (argc != 3 || std::strcmp(argv[1], "events") != 0) {
        std::fputs("usage: corvalo-tool xml events FILE\n", stderr);
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "corvalo-tool xml: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string document((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        std::fprintf(stderr, "corvalo-tool xml: cannot read %s\n", argv[2]);
        return 1;
    }
    const int code = PrintXmlEvents(document, argv[2], stdout, stderr);
    std::fflush(stdout);
    return code;
}

}  // namespace corvalo::tools
