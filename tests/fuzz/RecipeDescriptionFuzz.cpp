// Recipe descriptions through the reader the recipe thread runs. Whatever the text, the reader
// ends; a recipe read whole from a well-formed document passes the accepted-recipe checks; any
// other is freed as the manager frees it.
#include <string>

#include "tests/fuzz/RecipeFuzzSupport.h"
#include "vykrecipes/CharacterDescriptionReader.h"
#include "ztcore/Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvalo::fuzz::recipe;
    CharacterAssetManager& manager = Manager();
    const std::string document(reinterpret_cast<const char*>(data), size);  // NUL-terminated, as the manager copies it
    CharacterDescriptionReader reader(manager);
    zt::core::xml::Parser parser(&reader);
    const zt::core::xml::ParseResult result = parser.Parse(document.c_str());
    Character::CharacterEntity* e = reader.mSchema;
    if (!e) return 0;
    if (!reader.IsComplete()) {
        e->Unlock();  // as the manager does: a root never closed leaves the entity locked
    } else if (result.ok) {
        e->mCategory = Character::Category_Marquee;
        CheckAccepted(*e);
        e->mCategory = Character::Category_LivingWorld;
        CheckAccepted(*e);
    }
    dizov::Delete(e);
    return 0;
}
