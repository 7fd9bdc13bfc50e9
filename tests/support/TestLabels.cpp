#include "tests/support/TestLabels.h"

#include <map>
#include <string>

#include "Localizer/LocalizerManager.h"
#include "tools/lang/LangTool.h"

namespace corvalo::test {

namespace {

std::map<std::string, std::string>& Labels() {
    static std::map<std::string, std::string> labels;
    return labels;
}

tools::lang::Pack& Loaded() {
    static tools::lang::Pack pack;
    return pack;
}

}  // namespace

bool SetLabel(const char* label, const char* text) {
    using Qe::Localizer::LocalizerManager;
    std::map<std::string, std::string> labels = Labels();
    labels[label] = text;
    std::string list;
    for (const auto& [name, value] : labels) {
        list += name + " ";
        for (char c : value) list += c == '\n' ? "\\n" : c == '\\' ? "\\\\" : std::string(1, c);
        list += '\n';
    }
    tools::lang::Pack pack;
    std::string error;
    if (!tools::lang::Build({list, "", ""}, pack, error)) return false;
    Labels() = labels;
    if (!LocalizerManager::IsInitialized()) LocalizerManager::Initialize(4);
    LocalizerManager::RemoveAllDatabases();
    Loaded() = std::move(pack);
    tools::lang::Pack& loaded = Loaded();
    const long id = LocalizerManager::AddDatabase(0, -1);
    for (std::vector<uint8_t>& category : loaded.categories)
        LocalizerManager::AddCategory(category.data(), uint32_t(category.size()), id);
    LocalizerManager::SetHistogram(loaded.histogram.data(), uint32_t(loaded.histogram.size()), id);
    return true;
}

void ClearLabels() {
    Labels().clear();
    Qe::Localizer::LocalizerManager::RemoveAllDatabases();
    Qe::Localizer::LocalizerManager::SetupLanguageFormats();
}

}  // namespace corvalo::test
