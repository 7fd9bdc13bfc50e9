// Attribute vaults: a vault image and its dependency files (joined as in ReaderInputs.h) loaded
// from memory, every collection read back through instances, then unloaded. A vault must either
// be refused or leave a database that reads without fault, and unloading must give back every
// byte of attribute memory it took.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Instance.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/RefSpec.h"
#include "AttribSys/runtime/Vault.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "vault: %s\n", what);
    std::abort();
}


// Texts and references are followed only where the vault says the value is one: the loader
// settles the addresses in those, not in other bytes read as one.
const uint64_t kRefSpecType = Attrib::StringToTypeID("Attrib::RefSpec");
const uint64_t kTextType = Attrib::StringToTypeID("Qe::Reflection::Text");

void ReadEverything() {
    Attrib::Database* db = Attrib::Database::sThis;
    if (!db) return;
    for (uint64_t c = db->GetFirstClass(); c; c = db->GetNextClass(c)) {
        Attrib::Class* k = db->GetClass(c);
        if (!k) Fail("a listed class is not found");
        for (uint64_t n = k->GetFirstCollection(); n; n = k->GetNextCollection(n)) {
            Attrib::Instance inst(k->GetCollection(n), 0);
            for (const char* f : corvalo::fuzz::kVaultFieldNames) {
                const Attrib::Attribute a = inst.Get(Attrib::StringToKey(f));
                for (uint32_t e = 0; e < a.GetLength(); ++e) {
                    if (const auto* p = static_cast<const volatile uint8_t*>(a.GetElementPointer(e))) (void)p[0];
                }
            }
            for (const char* f : corvalo::fuzz::kVaultTextFields) {
                const Attrib::Attribute a = inst.Get(Attrib::StringToKey(f));
                if (a.GetLength() && a.GetElementPointer(0) && a.GetType() == kTextType)
                    if (const char* text = a.Get<ptr32<const char>>().get()) (void)std::strlen(text);
            }
            const Attrib::Attribute board = inst.Get(Attrib::StringToKey(corvalo::fuzz::kVaultRefField));
            if (board.GetLength() && board.GetType() == kRefSpecType) (void)board.Get<Attrib::RefSpec>().GetCollection();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    corvalo::fuzz::AttribRuntime();
    if (const char* failure = corvalo::fuzz::RunVaultInput({data, size}, &ReadEverything)) Fail(failure);
    if (Attrib::Database::sThis) Fail("a database outlives its vault");
    return 0;
}
