// Input maps: parsing a merged map text, compiling every identifier it defines (and one it does
// not) and evaluating each program against a pad.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/os/Host.h"
#include "scaffold/InputMap.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

int gReports = 0;  // diagnostics printed, one line each

void CountReports(std::string_view text, void*) {
    for (char c : text) gReports += c == '\n';
}

void Fail(const char* what) {
    std::fprintf(stderr, "input map: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    using namespace Vyk::Input;
    constexpr int kMissing = cInputMapParser::kMaxIdentifiers;
    // An exact-size copy lets the sanitizers see any read past the end.
    char* text = new char[size ? size : 1];
    if (size) std::memcpy(text, data, size);
    gReports = 0;
    platform::os::SetReportSink(CountReports, nullptr);
    {
        cInputMap map;
        map.Init(kMissing + 1);
        map.LoadMapFile(text, size);
        const cInputMapParser* parser = map.Parser();
        const int names = parser->NumIdentifiers();
        if (names < 0 || names > cInputMapParser::kMaxIdentifiers) Fail("identifier count out of range");
        for (int i = 0; i < names; ++i) {
            const tIdentifier* ident = parser->Identifier(i);
            if (!ident->Expression || std::strlen(ident->Name) > 63) Fail("a bad identifier was kept");
            if (parser->LookupIdentifierName(ident->Name) != ident) Fail("an identifier is not found by its name");
        }
        char names_[cInputMapParser::kMaxIdentifiers][64];
        for (int i = 0; i < names; ++i) std::memcpy(names_[i], parser->Identifier(i)->Name, 64);
        for (int i = 0; i < names; ++i) map.CompileMap(i, names_[i]);
        map.CompileMap(kMissing, "no such action");
        if (map.Parser()->NumErrors() != gReports) Fail("a diagnostic was not counted");
        map.PurgeMapFile();
        if (map.OpCodeLen() != map.OpCodeTop()) Fail("purging kept spare words");

        float values[kMaxButtons];
        for (int i = 0; i < kMaxButtons; ++i) values[i] = float(i % 3) * 0.5f;
        cInputPad pad, empty;
        for (int u = 0; u < 4; ++u) pad.Update(values, kMaxButtons, 1);
        for (int i = 0; i <= kMissing; ++i) {
            const int offset = map.MapOffset(i);
            if (offset < -1 || offset >= map.OpCodeTop()) Fail("an action outside the programs");
            const float v = map.GetValue(&pad, i, 1, 2, 3, 4);
            if (offset < 0 && v != 0.0f) Fail("an action without a program is not 0");
            map.GetValue(&empty, i, 0, 0, 0, 0);
        }
    }
    platform::os::SetReportSink(nullptr, nullptr);
    delete[] text;
    return 0;
}
