// The text parser and the credits list over any bytes: tokens (cut at 255 characters), quoted
// texts, numbers and CR LF ends never read past the text, and every credit line kept has a font
// of the table and a terminated text.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "vykfecore/CreditsManager.h"
#include "vykfecore/TextParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    if (size > (1u << 20)) return 0;
    // A copy of exactly the input's size: a read past it is caught.
    std::vector<char> text(data, data + size);
    const int32_t length = int32_t(size);

    Vyk::cTextParser parser;
    parser.Init(text.data(), length);
    volatile uint32_t sum = 0;
    // Every reader in turn, chosen by the text itself, until the end.
    for (int step = 0; !parser.isEOF && step < 100000; ++step) {
        const int32_t before = parser.bufIndex;
        switch (uint8_t(parser.curChar) % 6) {
        case 0: sum = sum + uint32_t(std::strlen(parser.GetToken(",;"))); break;
        case 1: sum = sum + uint32_t(std::strlen(parser.GetTokenStripQuotes())); break;
        case 2: sum = sum + uint32_t(parser.GetInteger("")); break;
        case 3: sum = sum + uint32_t(parser.GetFloat("") != 0.0f); break;
        case 4: parser.SkipLine(); break;
        default: parser.SkipToken("ab", false); break;
        }
        if (std::strlen(parser.curToken) > size_t(Vyk::cTextParser::kMaxToken)) __builtin_trap();
        if (parser.bufIndex > length || parser.bufIndex < before) __builtin_trap();
        if (parser.bufIndex == before && !parser.isEOF) parser.readByte();  // a stop that is not consumed
    }

    Vyk::FE::cCreditsManager credits;
    credits.ParseCreditEntries(text.data(), length);
    for (const Vyk::FE::tCreditEntry* entry : credits.m_vData) {
        bool known = false;
        for (const char* font : Vyk::FE::cCreditsManager::kFonts) known = known || std::strcmp(entry->m_strFont, font) == 0;
        if (!known || !entry->m_strText[0] || std::strlen(entry->m_strText) >= sizeof entry->m_strText) __builtin_trap();
        sum = sum + uint32_t(entry->m_nFontSize);
    }
    credits.CleanCreditEntryVector();
    return 0;
}
