#include "bench/BenchVault.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Vault.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "tools/vault/VaultFile.h"
#include "vykgenerated/attribsys/TypeHandlers.h"

namespace corvalo::bench {

namespace {

void* Copy(const std::vector<uint8_t>& bytes, const char* tag) {
    auto* core = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Attrib);
    void* p = core->Alloc(std::max<size_t>(bytes.size(), 1), tag, 0, 16);
    if (p && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

}  // namespace

bool LoadVaultFromMemory(const corvalo::tools::vault::VaultFiles& files, const char* tag) {
    dizov::XAllocator::Instance();
    Attrib::InstallTypeHandlers();
    Attrib::Database::GetExportPolicies();
    auto* gc = dizov::SingletonHolder<Vyk::Internal::GarbageCollector>::Instance();
    Attrib::Vault* v = Attrib::Vault::Create(Attrib::Database::GetExportPolicies(), Copy(files.mVault, tag),
                                             uint32_t(files.mVault.size()), 1, gc);
    if (!v) return false;
    uint32_t count = 0;
    v->GetDependencyList(count);
    for (uint32_t i = 0; i < count && i < files.mDependencies.size(); ++i)
        v->ResolveDependency(i, Copy(files.mDependencies[i], tag), uint32_t(files.mDependencies[i].size()), 1);
    return v->Initialize();
}

}  // namespace corvalo::bench
