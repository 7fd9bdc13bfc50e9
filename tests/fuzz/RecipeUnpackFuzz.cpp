// Packed recipes, as the editor stores them in the parts record of save data. Unpack reads no
// further than the bytes it is given; a refused record leaves the entity empty; an accepted one
// passes the accepted-recipe checks.
#include <cstring>
#include <vector>

#include "tests/fuzz/RecipeFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvalo::fuzz::recipe;
    CharacterAssetManager& manager = Manager();
    std::vector<uint8_t> bytes(data, data + size);  // exactly as long as the record
    Character::CharacterEntity e(manager, assman::kNullAssetID, Character::CloneType_Undefined);
    Vyk::ByteStream in;
    in.Attach(static_cast<const void*>(bytes.data()), uint32_t(bytes.size()));
    if (!e.Unpack(in, "fuzzed", assman::cAssetID("fuzzed"))) {
        if (!e.mCompositeAsset.empty()) Fail("a refused record left parts");
        return 0;
    }
    if (in.GetPos() > size) Fail("read past the record");
    CheckAccepted(e);
    return 0;
}
