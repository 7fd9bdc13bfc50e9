#include "tools/level/Description.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "ztcore/Xml.h"

namespace corvalo::tools::level {

namespace {

class Collector final : public zt::core::xml::ICallback {
public:
    explicit Collector(std::vector<Element>& out) : mElements(out) {}
    void StartDocument(const zt::core::xml::detail::Element&) override {}
    void EndDocument() override {}
    void StartElement(const char* name, uint32_t len, const zt::core::xml::Attribute* a, uint32_t count) override {
        Element e;
        e.name.assign(name, len);
        for (uint32_t i = 0; i < count; ++i)
            e.attributes[std::string(a[i].name, a[i].nameLen)] = std::string(a[i].value, a[i].valueLen);
        e.parent = mOpen.empty() ? -1 : mOpen.back();
        mOpen.push_back(int(mElements.size()));
        mElements.push_back(std::move(e));
    }
    void EndElement(const char*, uint32_t) override {
        if (!mOpen.empty()) mOpen.pop_back();
    }
    void Characters(const char*, uint32_t, char) override {}
    void Cdata(const char*, uint32_t) override {}
    int GetErrorCount() override { return 0; }

private:
    std::vector<Element>& mElements;
    std::vector<int> mOpen;
};

}  // namespace

bool ReadDescription(const std::string& text, std::vector<Element>& out, std::string& error) {
    out.clear();
    Collector collector(out);
    zt::core::xml::Parser parser(&collector);
    const zt::core::xml::ParseResult result = parser.Parse(text.c_str());
    const bool restBlank = text.find_first_not_of(" \t\r\n", std::min<size_t>(result.offset, text.size())) == std::string::npos;
    if (!result.ok || !restBlank) {
        error = "malformed description at byte " + std::to_string(result.offset);
        return false;
    }
    return true;
}

const std::string* Attr(const Element& e, const char* name) {
    auto it = e.attributes.find(name);
    return it == e.attributes.end() ? nullptr : &it->second;
}

bool Number(const std::string& text, uint64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtoull(text.c_str(), &end, 0);
    return *end == 0 && text[0] != '-';
}

bool FloatList(const std::string& text, float* out, int n) {
    std::istringstream in(text);
    for (int i = 0; i < n; ++i)
        if (!(in >> out[i]) || !std::isfinite(out[i])) return false;
    std::string rest;
    return !(in >> rest);
}

bool InsideFolder(const std::string& name) {
    const std::filesystem::path p(name);
    if (name.empty() || p.is_absolute() || p.has_root_name()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

bool WriteHostBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace corvalo::tools::level
