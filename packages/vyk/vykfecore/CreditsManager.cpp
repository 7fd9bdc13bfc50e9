#include "vykfecore/CreditsManager.h"

#include <cstring>

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "vykfecore/TextParser.h"

namespace Vyk::FE {

namespace {

Qe::Allocator::ICoreAllocator* FEAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_FE) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

}  // namespace

cCreditsManager::~cCreditsManager() { CleanCreditEntryVector(); }

void cCreditsManager::ParseCreditEntries() {
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    Qe::Allocator::ICoreAllocator* allocator = FEAllocator();
    uint32_t size = 0;
    void* file = loader ? loader->SyncLoad(kCreditsFile, &size, 1, 16, allocator) : nullptr;
    if (!file) OSReport("Credits: \"%s\" cannot be read; no credits\n", kCreditsFile);
    ParseCreditEntries(static_cast<const char*>(file), file ? int32_t(size) : 0);
    if (file) allocator->Free(file, 0);
}

void cCreditsManager::ParseCreditEntries(const char* text, int32_t length) {
    cTextParser parser;
    parser.Init(text, length);
    ExtractSettings(parser);
    for (;;) {
        parser.SkipSpace();
        if (parser.isEOF) break;
        ExtractCreditEntry(parser);
    }
}

void cCreditsManager::ExtractSettings(cTextParser& parser) {
    for (int32_t& point : m_aStartEndPoints) point = parser.GetInteger("");
    for (float& speed : m_aCreditSpeeds) speed = parser.GetFloat("");
}

void cCreditsManager::ExtractCreditEntry(cTextParser& parser) {
    const int32_t font = parser.GetInteger("");
    const int32_t size = parser.GetInteger("");
    const float spacing = parser.GetFloat("");
    const char* text = parser.GetTokenStripQuotes();
    if (!text[0]) return;
    if (font < 0 || font >= int32_t(kFonts.size())) {
        ++mDroppedLines;
        OSReport("Credits: line %d has font %d, which the credits do not have; dropped\n", int(parser.curLineNum + 1), int(font));
        return;
    }
    tCreditEntry* entry = new (dizov::kMemCategory_FE, "credit-entry", 0u) tCreditEntry{};
    if (!entry) return;
    std::strncpy(entry->m_strText, text, sizeof entry->m_strText - 1);
    entry->m_strFont = kFonts[size_t(font)];
    entry->m_nFontSize = size;
    entry->m_nLineOffset = 0;
    entry->m_fLineSpacing = spacing;
    m_vData.push_back(entry);
}

void cCreditsManager::CleanCreditEntryVector() {
    for (tCreditEntry* entry : m_vData) dizov::Delete(entry);
    m_vData.clear();
}

}  // namespace Vyk::FE
