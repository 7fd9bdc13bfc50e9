#pragma once
// Writes the create-a-skater catalogue from a readable description: the ".parts" file (a 116-byte
// header padded to 128, then 80-byte records grouped by slot in slot order, each slot sorted by
// descending model id, then material id), the ".strings" file (count, a reserved word, entries of
// name id and text offset sorted by name id, then the texts), and, through the character builder,
// the master recipe with its arenas. Both catalogue files go to the in-game and front-end folders.
//
//   <catalogue master="big_cac_wii_5.xml">
//     <part slot="Rostral" model="0x..." material="0x..." name="rostral_01" variant="rostral_base"
//           gender="0" skintone="1" head="0" beard="1" default="base" cost="100"/>
//   </catalogue>
//
// A part's text attributes (name, variant, lockgroup, stylegroup, default, inner, skin, ingame,
// sponsor) become name ids of the strings file (the catalogue's own hash); its numbers: brand,
// cost, gender (0 male, 1 female, 2 unisex), colour, skintone, haircolour, hairstyle, beard,
// beardcolour, pant, head (ROSTRAL: the head style), hat, shape (ARM, LEG, BOTTOM, OUTER_TORSO:
// the body shape), isinner, sponsored, wrist; shops: up to four shop letters. A brand may also
// be a key of the brand table ("CAS_..."): the part then carries the key's label hash.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vykcac/CACPartDB.h"

namespace corvalo::tools::cac {

using Bytes = std::vector<uint8_t>;

// The files from records (any order; their mSlot picks the slot) and texts by name id.
Bytes WriteParts(std::vector<Vyk::CAC::CACPart> parts);
Bytes WriteStrings(const std::map<uint32_t, std::string>& texts);

struct Catalogue {
    std::vector<Vyk::CAC::CACPart> parts;
    std::map<uint32_t, std::string> texts;
    std::string master;  // the master recipe's description file, relative to the catalogue's
};
// The description read; false with `error` set (an unknown slot, a bad number, two texts of one id).
bool ReadCatalogue(const std::string& description, Catalogue& out, std::string& error);

// The files in readable form; false for bytes the game would refuse (with the reason).
bool DumpParts(const Bytes& bytes, std::string& out);
bool DumpStrings(const Bytes& bytes, std::string& out);

// `corvalo-tool cac build DESC.xml OUTDIR`, `cac dump FILE` (".parts" or ".strings").
int RunCAC(int argc, const char* const* argv);

}  // namespace corvalo::tools::cac
