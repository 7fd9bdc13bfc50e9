#pragma once
// A language pack of the test's own, loaded as the only database: labels (or "0x" hashes) and
// their texts, one "LABEL text" line each, in the Global list. The pack's files live in `pack`.

#include <gtest/gtest.h>

#include <string>

#include "Localizer/LocalizerManager.h"
#include "tools/lang/LangTool.h"

namespace translatortest {

inline void LoadTestPack(const char* lines, corvalo::tools::lang::Pack& pack) {
    using Qe::Localizer::LocalizerManager;
    LocalizerManager::Initialize(4);
    LocalizerManager::SetCurrentLanguage(0, Qe::Localizer::eLANGUAGE_TYPE_LANGUAGE);
    std::string error;
    ASSERT_TRUE(corvalo::tools::lang::Build({lines, "", ""}, pack, error)) << error;
    const long id = LocalizerManager::AddDatabase(0, -1);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(LocalizerManager::AddCategory(pack.categories[0].data(), uint32_t(pack.categories[0].size()), id));
    ASSERT_TRUE(LocalizerManager::SetHistogram(pack.histogram.data(), uint32_t(pack.histogram.size()), id));
}

}  // namespace translatortest
