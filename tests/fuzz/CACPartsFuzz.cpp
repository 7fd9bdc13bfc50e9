// The create-a-skater catalogue files from the disc: the parts file's length (4 bytes), the parts
// file, then the strings file. A refused file leaves every query empty; an accepted one answers
// every query within its records and texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "tests/fuzz/FuzzSupport.h"
#include "vykcac/CACPartDB.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "cac parts: %s\n", what);
    std::abort();
}

void* Copy(const uint8_t* data, size_t size) {
    void* b = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_CAC)->Alloc(size ? size : 1, "fuzz", 0, 16);
    if (size) std::memcpy(b, data, size);
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Vyk::CAC;
    corvalo::fuzz::Platform();
    if (size < 4) return 0;
    const size_t partsSize = std::min<size_t>(size - 4, uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3]);
    const uint8_t* parts = data + 4;
    const uint8_t* strings = parts + partsSize;
    const size_t stringsSize = size - 4 - partsSize;
    static CACPartDB* db = new CACPartDB;  // kept for the process
    db->UnloadDataForSponsorSelection();
    const bool partsOk = db->AdoptParts(Copy(parts, partsSize), uint32_t(partsSize));
    const bool stringsOk = db->AdoptStrings(Copy(strings, stringsSize), uint32_t(stringsSize));
    db->SetStatus(eDBStatus_Loaded);
    db->DoStatsTracking();
    char text[128];
    std::vector<const CACPart*> refs;
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s) {
        const PARTSLOT slot = PARTSLOT(s);
        if (!partsOk && db->PartBegin(slot) != db->PartEnd(slot)) Fail("a refused file has records");
        for (const CACPart* p = db->PartBegin(slot); p != db->PartEnd(slot); ++p) {
            if (p->mSlot != s) Fail("a record outside its slot");
            if (!db->GetPart(p->ID(), slot)) Fail("a record its own id does not find");
            for (int a = 0; a < eCACPartAttribute_Count; ++a) db->GetStringAttrib(text, eCACPartAttribute(a), p);
            _CACPartID out;
            db->GetAlternateSkinColourPartID(out, p->ID(), 1, true);
            db->GetAssociatedSkinPart(out, p->ID(), 0, false);
            db->GetAlternateGenderPartID(out, p->ID(), false);
            db->GetAlternateBodyShapePartID(out, p->ID(), true, eCACShape_2);
            db->GetHairModelForHat(out, p->ID(), p->ID());
            db->GetDisplayOnlySkateboard(out, p->ID());
            db->GetInGamePart(out, p->ID());
            db->GetHeadModelByStyle(out, eCACHead_Head01, true, p->ID());
        }
        refs.clear();
        db->GetParts(refs, slot, true, eCACShape_1, 0, 0, 0, false);
        db->FilterPartsForDisplay(refs, eCACDozozShopTypes_Street);
        db->GetDefaultPartID(slot, false);
    }
    if (!stringsOk && db->GetString(0)) Fail("a refused strings file answers");
    for (uint32_t id : {0u, 1u, 0xFFFFFFFFu})
        if (const char* t = db->GetString(id)) (void)std::strlen(t);
    return 0;
}
