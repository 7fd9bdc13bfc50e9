#include "tools/cac/CACBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/character/CharacterBuilder.h"
#include "tools/cli/Appendf.h"
#include "tools/cli/HostFiles.h"
#include "tools/level/Description.h"
#include "vykcac/CACBrands.h"
#include "vykrecipes/CharacterCategory.h"

namespace corvalo::tools::cac {

using Vyk::CAC::CACPart;
using Vyk::CAC::CACPartDB;

namespace {

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

int SlotOf(const std::string& text) {
    for (int s = 0; s < Vyk::CAC::MAX_PARTSLOT; ++s)
        if (text == Vyk::CAC::kPartSlotNames[s]) return s;
    uint64_t n = 0;
    return level::Number(text, n) && n < Vyk::CAC::MAX_PARTSLOT ? int(n) : -1;
}

}  // namespace

Bytes WriteParts(std::vector<CACPart> parts) {
    std::stable_sort(parts.begin(), parts.end(), [](const CACPart& a, const CACPart& b) {
        return a.mSlot != b.mSlot ? a.mSlot < b.mSlot : a.ID() < b.ID();
    });
    Bytes b(Vyk::CAC::kPartsRecordsOffset + parts.size() * sizeof(CACPart), 0);
    Put32(b, 0, uint32_t(parts.size()));
    uint32_t index = 0;
    for (int s = 0; s < Vyk::CAC::MAX_PARTSLOT; ++s) {
        const uint32_t first = index;
        while (index < parts.size() && parts[index].mSlot == s) ++index;
        Put32(b, 4 + 4 * size_t(s), index - first);
        Put32(b, 60 + 4 * size_t(s), first);
    }
    if (!parts.empty()) std::memcpy(b.data() + Vyk::CAC::kPartsRecordsOffset, parts.data(), parts.size() * sizeof(CACPart));
    return b;
}

Bytes WriteStrings(const std::map<uint32_t, std::string>& texts) {
    Bytes b(8 + 8 * texts.size(), 0);
    Put32(b, 0, uint32_t(texts.size()));
    size_t i = 0;
    uint32_t offset = 0;
    for (const auto& [id, text] : texts) {
        Put32(b, 8 + 8 * i, id);
        Put32(b, 12 + 8 * i, offset);
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        offset += uint32_t(text.size() + 1);
        ++i;
    }
    return b;
}

bool ReadCatalogue(const std::string& description, Catalogue& out, std::string& error) {
    std::vector<level::Element> elements;
    if (!level::ReadDescription(description, elements, error)) return false;
    if (elements.empty() || elements[0].name != "catalogue") return error = "the root is not <catalogue>", false;
    if (const std::string* master = level::Attr(elements[0], "master")) {
        if (!level::InsideFolder(*master)) return error = "the master recipe is outside the catalogue's folder", false;
        out.master = *master;
    }
    for (size_t e = 1; e < elements.size(); ++e) {
        const level::Element& el = elements[e];
        if (el.name != "part") return error = "unknown element <" + el.name + ">", false;
        CACPart p{};
        const std::string* slot = level::Attr(el, "slot");
        const int s = slot ? SlotOf(*slot) : -1;
        if (s < 0) return error = "a part without a known slot", false;
        p.mSlot = uint8_t(s);
        uint64_t model = 0, material = 0;
        const std::string* m = level::Attr(el, "model");
        const std::string* v = level::Attr(el, "material");
        if (!m || !v || !level::Number(*m, model) || !level::Number(*v, material)) return error = "a part needs model and material ids", false;
        p.mModelID = model;
        p.mMaterialVariantID = material;
        for (const auto& [key, value] : el.attributes) {
            struct Text {
                const char* key;
                Vyk::CAC::be<uint32_t> CACPart::*field;
            };
            static const Text kTexts[] = {{"name", &CACPart::mModelName},        {"variant", &CACPart::mMaterialVariantName},
                                          {"lockgroup", &CACPart::mLockGroup},   {"stylegroup", &CACPart::mStyleGroup},
                                          {"default", &CACPart::mDefaultGroup},  {"inner", &CACPart::mInnerModel},
                                          {"skin", &CACPart::mSkinModel},        {"ingame", &CACPart::mInGameMatVarName},
                                          {"sponsor", &CACPart::mSponsorID}};
            struct Byte {
                const char* key;
                uint8_t CACPart::*field;
            };
            static const Byte kBytes[] = {{"gender", &CACPart::mGender},         {"colour", &CACPart::mColourIndex},
                                          {"skintone", &CACPart::mSkinToneIndex}, {"haircolour", &CACPart::mHairColourIndex},
                                          {"hairstyle", &CACPart::mHairStyle},    {"beard", &CACPart::mBeardStyle},
                                          {"beardcolour", &CACPart::mBeardColourIndex}, {"pant", &CACPart::mPantStyle},
                                          {"head", &CACPart::mPantStyle},         {"hat", &CACPart::mHatType},
                                          {"shape", &CACPart::mHatType},          {"isinner", &CACPart::mIsInner},
                                          {"sponsored", &CACPart::mIsSponsoredItem}, {"wrist", &CACPart::mSupportsWristItems}};
            bool known = key == "slot" || key == "model" || key == "material";
            for (const Text& t : kTexts)
                if (key == t.key) {
                    const uint32_t id = uint32_t(CACPartDB::GetStringHash(value.c_str()));
                    const auto [it, added] = out.texts.emplace(id, value);
                    if (!added && it->second != value) return error = "\"" + value + "\" and \"" + it->second + "\" share a name id", false;
                    p.*t.field = id;
                    known = true;
                }
            uint64_t n = 0;
            for (const Byte& b : kBytes)
                if (key == b.key) {
                    if (!level::Number(value, n) || n > 255) return error = key + " wants a byte, not '" + value + "'", false;
                    p.*b.field = uint8_t(n);
                    known = true;
                }
            if (key == "brand" && value.rfind("CAS_", 0) == 0) {
                // A brand key: the part carries the key's label hash, as the brand table has it.
                if (Vyk::CAC::FindBrandRow(value.c_str()) < 0) return error = "unknown brand " + value, false;
                p.mManufacturerID = Vyk::CAC::BrandLabelHash(value.c_str());
                known = true;
            } else if (key == "brand" || key == "cost") {
                if (!level::Number(value, n) || n > 0xFFFFFFFFu) return error = key + " wants a number, not '" + value + "'", false;
                if (key == "brand") p.mManufacturerID = uint32_t(n);
                else p.mCost = int32_t(uint32_t(n));
                known = true;
            }
            if (key == "shops") {
                if (value.size() > 4) return error = "at most four shops", false;
                std::memcpy(p.mDozozShop, value.data(), value.size());
                known = true;
            }
            if (!known) return error = "unknown part attribute " + key, false;
        }
        out.parts.push_back(p);
    }
    return true;
}

bool DumpParts(const Bytes& bytes, std::string& out) {
    if (const char* why = CACPartDB::CheckParts(bytes.data(), uint32_t(bytes.size()))) return out = std::string("refused: ") + why + "\n", false;
    const auto* header = reinterpret_cast<const Vyk::CAC::PartsFileHeader*>(bytes.data());
    const auto* parts = reinterpret_cast<const CACPart*>(bytes.data() + Vyk::CAC::kPartsRecordsOffset);
    Appendf(out, "parts: %u\n", uint32_t(header->totalParts));
    for (int s = 0; s < Vyk::CAC::MAX_PARTSLOT; ++s) {
        const uint32_t first = header->offsets[s], count = header->count[s];
        Appendf(out, "%s: %u from %u\n", Vyk::CAC::kPartSlotNames[s], count, first);
        for (uint32_t i = first; i < first + count; ++i) {
            const CACPart& p = parts[i];
            Appendf(out, "  %#018llx %#018llx name %08x variant %08x default %08x gender %u tone %u shape/hat %u cost %d\n",
                         static_cast<unsigned long long>(uint64_t(p.mModelID)), static_cast<unsigned long long>(uint64_t(p.mMaterialVariantID)),
                         uint32_t(p.mModelName), uint32_t(p.mMaterialVariantName), uint32_t(p.mDefaultGroup), p.mGender,
                         p.mSkinToneIndex, p.mHatType, int32_t(p.mCost));
        }
    }
    return true;
}

bool DumpStrings(const Bytes& bytes, std::string& out) {
    if (const char* why = CACPartDB::CheckStrings(bytes.data(), uint32_t(bytes.size()))) return out = std::string("refused: ") + why + "\n", false;
    const uint32_t n = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    Appendf(out, "strings: %u\n", n);
    auto word = [&](size_t at) { return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3]; };
    for (uint32_t i = 0; i < n; ++i)
        Appendf(out, "  %08x \"%s\"\n", word(8 + 8 * size_t(i)),
                     reinterpret_cast<const char*>(bytes.data() + 8 + 8 * size_t(n) + word(12 + 8 * size_t(i))));
    return true;
}

int RunCAC(int argc, const char* const* argv) {
    const bool build = argc == 4 && std::strcmp(argv[1], "build") == 0, dump = argc == 3 && std::strcmp(argv[1], "dump") == 0;
    if (!build && !dump) {
        std::fputs("usage: corvalo-tool cac build DESC.xml OUTDIR | dump FILE\n", stderr);
        return 2;
    }
    if (dump) {
        Bytes bytes;
        std::string text;
        if (!ReadHostFile(argv[2], bytes)) return std::fprintf(stderr, "cac: cannot read %s\n", argv[2]), 1;
        const bool strings = std::filesystem::path(argv[2]).extension() == ".strings";
        const bool ok = strings ? DumpStrings(bytes, text) : DumpParts(bytes, text);
        std::fputs(text.c_str(), ok ? stdout : stderr);
        return ok ? 0 : 1;
    }
    std::string text, error;
    if (!ReadHostFile(argv[2], text)) return std::fprintf(stderr, "cac: cannot read %s\n", argv[2]), 1;
    Catalogue catalogue;
    if (!ReadCatalogue(text, catalogue, error)) return std::fprintf(stderr, "cac: %s: %s\n", argv[2], error.c_str()), 1;
    const std::filesystem::path folder = std::filesystem::path(argv[2]).parent_path();
    const std::filesystem::path outDir(argv[3]);
    std::vector<character::BuiltFile> files;
    if (!catalogue.master.empty()) {
        std::string master;
        const std::filesystem::path masterPath = folder / catalogue.master;
        if (!ReadHostFile(masterPath.string(), master)) return std::fprintf(stderr, "cac: cannot read %s\n", masterPath.string().c_str()), 1;
        character::CharacterFiles built;
        if (!character::BuildCharacter(master, masterPath.parent_path().empty() ? "." : masterPath.parent_path().string(), built, error))
            return std::fprintf(stderr, "cac: %s: %s\n", masterPath.string().c_str(), error.c_str()), 1;
        if (built.name != Vyk::CAC::kDefaultCACMasterRecipe)
            return std::fprintf(stderr, "cac: the master recipe is %s, not %s\n", built.name.c_str(), Vyk::CAC::kDefaultCACMasterRecipe), 1;
        files = std::move(built.files);
    }
    const Bytes parts = WriteParts(catalogue.parts), strings = WriteStrings(catalogue.texts);
    const std::string category = Character::GetCategoryString(Character::Category_CreateACharacter);
    for (const char* content : {"content", "content_fe"}) {
        const std::string stem = std::string(content) + "/recipe/" + category + "/" + Vyk::CAC::kDefaultCACMasterRecipe;
        files.push_back({stem + ".parts", parts});
        files.push_back({stem + ".strings", strings});
    }
    for (const character::BuiltFile& f : files) {
        const std::filesystem::path path = outDir / f.path;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!level::WriteHostBytes(path.string(), f.bytes)) return std::fprintf(stderr, "cac: cannot write %s\n", path.string().c_str()), 1;
    }
    std::printf("%s: %zu parts, %zu strings, %zu files\n", Vyk::CAC::kDefaultCACMasterRecipe, catalogue.parts.size(), catalogue.texts.size(),
                files.size());
    return 0;
}

}  // namespace corvalo::tools::cac
