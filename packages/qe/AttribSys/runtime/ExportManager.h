#pragma once
// The export policies: one per record type of a vault, found by the record's type key. The
// database's manager holds the database, class and collection policies, sealed in that order.

#include <cstdint>

namespace Attrib {

class Vault;

class IExportPolicy {
public:
    virtual ~IExportPolicy() = default;
    virtual bool IsExported(uint64_t typeKey) = 0;
    // The object built from the record, or null when the record is skipped.
    virtual void* Initialize(Vault& vault, uint64_t typeKey, uint64_t id, void* data, uint32_t bytes) = 0;
    virtual bool AnyReferences(Vault& vault) = 0;
    virtual bool IsReferenced(Vault& vault, uint64_t typeKey, uint64_t id) = 0;
    virtual void PrepareToClean(Vault& vault) = 0;
    virtual void Clean(Vault& vault, uint64_t typeKey, uint64_t id) = 0;
    virtual void PrepareToDeinitialize(Vault& vault, bool flag) = 0;
    virtual void Deinitialize(Vault& vault, uint64_t typeKey, uint64_t id, bool flag) = 0;
};

class ExportManager {
public:
    struct ExportPolicyPair {
        uint64_t mType;
        IExportPolicy* mPolicy;
    };

    explicit ExportManager(uint32_t reserve);
    ~ExportManager();
    ExportManager(const ExportManager&) = delete;
    ExportManager& operator=(const ExportManager&) = delete;

    // The new pair, or null past the reserve (or when the pairs could not be allocated).
    ExportPolicyPair* AddExportPolicy(uint64_t typeKey, IExportPolicy* policy);
    void Seal();  // sorts by type key
    IExportPolicy* GetExportPolicy(uint64_t typeKey) const;
    int32_t GetExportPolicyIndex(uint64_t typeKey) const;  // -1 when absent
    IExportPolicy* GetExportPolicyByIndex(uint32_t i) const;
    uint64_t GetExportPolicyTypeByIndex(uint32_t i) const;
    void PrepareToDeinitialize(Vault& vault, bool flag);
    uint32_t Count() const { return mCount; }

private:
    ExportPolicyPair* mExportPolicys = nullptr;
    uint32_t mReserve = 0;
    uint32_t mCount = 0;
};

inline constexpr uint64_t kDatabaseLoadDataType = 0x0B38846845E9C175ull;
inline constexpr uint64_t kClassLoadDataType = 0x2A7895AC4A876152ull;
inline constexpr uint64_t kCollectionLoadDataType = 0xAD303B8F42B3307Eull;

class DatabaseExportPolicy final : public IExportPolicy {
public:
    bool IsExported(uint64_t) override { return true; }
    void* Initialize(Vault& vault, uint64_t typeKey, uint64_t id, void* data, uint32_t bytes) override;
    bool AnyReferences(Vault&) override { return false; }
    bool IsReferenced(Vault& vault, uint64_t typeKey, uint64_t id) override;
    void PrepareToClean(Vault&) override {}
    void Clean(Vault&, uint64_t, uint64_t) override {}
    void PrepareToDeinitialize(Vault&, bool) override {}
    void Deinitialize(Vault& vault, uint64_t typeKey, uint64_t id, bool flag) override;
};

// What the class and collection policies share: their objects are not registered exports.
class BuiltObjectExportPolicy : public IExportPolicy {
public:
    bool IsExported(uint64_t) override { return false; }
    bool IsReferenced(Vault&, uint64_t, uint64_t) override { return false; }
    void Clean(Vault&, uint64_t, uint64_t) override {}
    void Deinitialize(Vault&, uint64_t, uint64_t, bool) override {}
};

class ClassExportPolicy final : public BuiltObjectExportPolicy {
public:
    void* Initialize(Vault& vault, uint64_t typeKey, uint64_t id, void* data, uint32_t bytes) override;
    bool AnyReferences(Vault& vault) override;
    void PrepareToClean(Vault& vault) override;
    void PrepareToDeinitialize(Vault& vault, bool flag) override;
};

class CollectionExportPolicy final : public BuiltObjectExportPolicy {
public:
    void* Initialize(Vault& vault, uint64_t typeKey, uint64_t id, void* data, uint32_t bytes) override;
    bool AnyReferences(Vault& vault) override;
    void PrepareToClean(Vault& vault) override;
    void PrepareToDeinitialize(Vault& vault, bool flag) override;
};

// A class's static data as the program declares it; no class has any here.
struct ClassStaticDesc {
    uint64_t mKey;
    void* mStruct;
    uint32_t mSize;
    static const ClassStaticDesc* GetStatic(uint64_t classKey);
};

}  // namespace Attrib
