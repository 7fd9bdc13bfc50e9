#include "bench/BenchVault.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Vault.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "tools/scoring/TrickTable.h"
#include "tools/vault/VaultFile.h"
#include "vykgenerated/attribsys/TypeHandlers.h"
#include "vykscore/TrickDatabase.h"

namespace corvalo::bench {

namespace {

void* Copy(const std::vector<uint8_t>& bytes, const char* tag) {
    auto* core = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Attrib);
    void* p = core->Alloc(std::max<size_t>(bytes.size(), 1), tag, 0, 16);
    if (p && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

}  // namespace

std::string ReadText(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(char(c));
        std::fclose(f);
    }
    return text;
}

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

bool LoadDemoScoringVault(const char* schemaPath, const char* discSources, const char* tag) {
    static const bool loaded = [&] {
        namespace vault = corvalo::tools::vault;
        vault::Schema schema;
        std::string error;
        std::vector<vault::SourceCollection> sources;
        const std::string db = std::string(discSources) + "/db";
        if (!vault::ParseSchema(ReadText(schemaPath), schema, error) ||
            !vault::ParseSources(ReadText(db + "/skater.txt"), sources, error) ||
            !corvalo::tools::scoring::LoadTrickTables(db + "/scoring", sources, error))
            return false;
        vault::VaultFiles files;
        if (!vault::WriteVault(schema, sources, {}, files, error) || !LoadVaultFromMemory(files, tag)) return false;
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Create(dizov::kMemCategory_System);
        static Vyk::Score::TrickDatabase database;
        database.ConstructFromAttribSys();
        return true;
    }();
    return loaded;
}

}  // namespace corvalo::bench
