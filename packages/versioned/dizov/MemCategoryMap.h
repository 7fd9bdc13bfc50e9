#pragma once
// The heap and category tables and the lookup of a category by name. The category allocator
// reads both tables once, when it is made, through GetNextHeapSetup and GetNextCategorySetup.

#include <array>
#include <cstdint>

#include "dizov/MemCategoryID.h"
#include "ztcore/HashContainer.h"
#include "ztcore/ZtHash.h"

namespace dizov {

inline constexpr uint32_t kHeapSizeRest = 0xFFFFFFFFu;  // the rest of the arena when the heap is made

struct tHeapSetup {
    const char* mName;
    uint32_t mID;  // the record's position
    eHeapType mType;
    uint32_t mHeapSize;  // bytes, or kHeapSizeRest
};

struct tCategorySetup {
    const char* mName;
    uint32_t mLimit;   // budget in bytes, recorded only; 0 for none
    uint32_t mHeapID;  // one per memory type
    uint32_t mMemFlagsMask;
    uint32_t mMemFlagsOR;
};

// The order matters: a heap of the rest takes what the earlier heaps of its arena left.
inline constexpr std::array<tHeapSetup, 5> kHeapSetups = {{
    {"StateHeap", 0, kHeapType_MEM2, 0x1E1000},
    {"Mem1Container", 1, kHeapType_MEM1, 0x532000},
    {"AudioContainer", 2, kHeapType_MEM2, 0xC00000},
    {"MainHeap", 3, kHeapType_MEM1, kHeapSizeRest},
    {"MainHeap2", 4, kHeapType_MEM2, kHeapSizeRest},
}};

// The index of a record is its MemCategoryID.
inline constexpr std::array<tCategorySetup, 53> kCategorySetups = {{
    {"Default", 0, 3, 0xFFFFFFFF, 0x4},
    {"Anim", 0x87D000, 4, 0xFFFFFFFF, 0x4},
    {"Asset", 0x100000, 4, 0xFFFFFFFF, 0x4},
    {"AssMan", 0x2800, 4, 0xFFFFFFFF, 0x4},
    {"Attrib", 0x1000, 4, 0xFFFFFFFF, 0x4},
    {"Audio", 0xA00000, 2, 0x0, 0x4},
    {"BE", 0x6400, 4, 0xFFFFFFFF, 0x4},
    {"BigFile", 0x400, 4, 0xFFFFFFFF, 0x4},
    {"CAC", 0x5000, 4, 0xFFFFFFFF, 0x4},
    {"Camera", 0x25800, 4, 0xFFFFFFFF, 0x4},
    {"Challenge", 0x3E800, 4, 0xFFFFFFFF, 0x4},
    {"CharMarquee", 0, 4, 0xFFFFFFFF, 0x4},
    {"CharLW", 0, 4, 0xFFFFFFFE, 0x4},
    {"CharCAC", 0x200000, 4, 0x0, 0x4},
    {"CharUnknown", 0, 4, 0xFFFFFFFF, 0x4},
    {"DataMan", 0x600000, 4, 0xFFFFFFFF, 0x4},
    {"Debug", 0, 4, 0xFFFFFFFF, 0x4},
    {"QESTL", 0x17D000, 4, 0xFFFFFFFF, 0x4},
    {"FE", 0x500000, 4, 0xFFFFFFFF, 0x4},
    {"FE_ASYNC_PERM", 0x500000, 4, 0x1, 0x4},
    {"FE_ASYNC_TEMP", 0x500000, 4, 0x0, 0x4},
    {"FEINGAME", 0x300000, 4, 0xFFFFFFFF, 0x4},
    {"Quorvel", 0, 4, 0xFFFFFFFF, 0x4},
    {"VAZ", 0xF000, 4, 0xFFFFFFFF, 0x4},
    {"JobManager", 0x16800, 4, 0xFFFFFFFF, 0x4},
    {"Zolt", 0, 4, 0xFFFFFFFF, 0x4},
    {"LivingWorld", 0x2800, 4, 0xFFFFFFFF, 0x4},
    {"Localizer", 0x12C00, 4, 0xFFFFFFFF, 0x4},
    {"Lua", 0xC800, 4, 0xFFFFFFFF, 0x4},
    {"Mem1Container_MoviePlayer", 0x34B000, 1, 0xFFFFFFFF, 0x404},
    {"Mem1Container_Other", 0x398800, 1, 0xFFFFFFFF, 0x404},
    {"Mem1Container_PostFX", 0x198800, 1, 0xFFFFFFFF, 0x404},
    {"Memcard", 0x25800, 4, 0xFFFFFFFF, 0x4},
    {"Online", 0, 4, 0xFFFFFFFF, 0x4},
    {"Particles", 0, 4, 0xFFFFFFFF, 0x4},
    {"ParticleSystem", 0, 4, 0xFFFFFFFF, 0x4},
    {"Path", 0x6400, 4, 0xFFFFFFFF, 0x4},
    {"Physics", 0x132000, 4, 0xFFFFFFFF, 0x4},
    {"Presentation", 0, 4, 0xFFFFFFFF, 0x4},
    {"RecEffects", 0, 4, 0xFFFFFFFF, 0x4},
    {"Render", 0x400000, 4, 0x0, 0x4},
    {"Render_PERM", 0x400000, 4, 0x1, 0x4},
    {"Recipe", 0xA000, 4, 0xFFFFFFFF, 0x4},
    {"Scene", 0x2800, 4, 0xFFFFFFFF, 0x4},
    {"ShaderSystem", 0, 4, 0xFFFFFFFF, 0x4},
    {"Shadow", 0, 4, 0xFFFFFFFF, 0x4},
    {"Sim", 0x3C00, 4, 0xFFFFFFFF, 0x4},
    {"Singleton", 0, 4, 0xFFFFFFFF, 0x4},
    {"SmallBlock", 0, 4, 0xFFFFFFFF, 0x4},
    {"StateGraph", 0x17D000, 0, 0xFFFFFFFF, 0x404},
    {"System", 0x32000, 3, 0xFFFFFFFF, 0x4},
    {"SystemMEM2", 0x19000, 4, 0xFFFFFFFF, 0x4},
    {"WorldStream", 0x1000000, 4, 0xFFFFFFFF, 0x4},
}};

// Category names are hashed with FNV-1 from the low word of the 64-bit offset basis.
inline constexpr uint32_t kCategoryNameHashStart = uint32_t(zt::ZTHASH64_INIT);

constexpr uint32_t HashCategoryName(const char* pName) { return zt::ZtHash32String(pName, kCategoryNameHashStart); }

// The lookup at compile time, for the category constants below: names compare only by hash.
consteval uint32_t CategoryIndexOf(const char* pName) {
    for (uint32_t i = 0; i < kCategorySetups.size(); ++i)
        if (HashCategoryName(kCategorySetups[i].mName) == HashCategoryName(pName)) return i;
    throw "not a category name";  // makes the constant fail to compile
}

class MemCategoryMap {
public:
    static constexpr uint32_t kNumBuckets = 65;  // holds up to 64 names

    static MemCategoryMap& Get();  // the one map, made on first use

    const tHeapSetup* GetNextHeapSetup();          // each heap record once, then null
    const tCategorySetup* GetNextCategorySetup();  // each category record once, then null
    uint32_t GetMemCategoryIndex(const char* pName) const;

    static MemCategoryMap* mThis;

private:
    using Traits = zt::UInt32KeyHashTraits<uint32_t>;
    using Map = zt::HashContainer<zt::PreallocatedBufferPolicy<Traits::Slot>, Traits>;

    MemCategoryMap();

    std::array<Traits::Slot, kNumBuckets> mSlots;
    Map mCategoryIDMap;  // name hash -> category index
    uint32_t mNextCatID = 0;
    uint32_t mNextHeapID = 0;
};

const tHeapSetup* GetNextHeapSetup();
const tCategorySetup* GetNextCategorySetup();
uint32_t GetDefaultHeapID();  // MainHeap
uint32_t GetMem1HeapID();     // MainHeap

inline constexpr MemCategoryID kMemCategory_Default{CategoryIndexOf("Default")};
inline constexpr MemCategoryID kMemCategory_Anim{CategoryIndexOf("Anim")};
inline constexpr MemCategoryID kMemCategory_Asset{CategoryIndexOf("Asset")};
inline constexpr MemCategoryID kMemCategory_AssMan{CategoryIndexOf("AssMan")};
inline constexpr MemCategoryID kMemCategory_Attrib{CategoryIndexOf("Attrib")};
inline constexpr MemCategoryID kMemCategory_Audio{CategoryIndexOf("Audio")};
inline constexpr MemCategoryID kMemCategory_BE{CategoryIndexOf("BE")};
inline constexpr MemCategoryID kMemCategory_BigFile{CategoryIndexOf("BigFile")};
inline constexpr MemCategoryID kMemCategory_CAC{CategoryIndexOf("CAC")};
inline constexpr MemCategoryID kMemCategory_Camera{CategoryIndexOf("Camera")};
inline constexpr MemCategoryID kMemCategory_Challenge{CategoryIndexOf("Challenge")};
inline constexpr MemCategoryID kMemCategory_CharMarquee{CategoryIndexOf("CharMarquee")};
inline constexpr MemCategoryID kMemCategory_CharLW{CategoryIndexOf("CharLW")};
inline constexpr MemCategoryID kMemCategory_CharCAC{CategoryIndexOf("CharCAC")};
inline constexpr MemCategoryID kMemCategory_CharUnknown{CategoryIndexOf("CharUnknown")};
inline constexpr MemCategoryID kMemCategory_DataMan{CategoryIndexOf("DataMan")};
inline constexpr MemCategoryID kMemCategory_Debug{CategoryIndexOf("Debug")};
inline constexpr MemCategoryID kMemCategory_QESTL{CategoryIndexOf("QESTL")};
inline constexpr MemCategoryID kMemCategory_FE{CategoryIndexOf("FE")};
inline constexpr MemCategoryID kMemCategory_FE_ASYNC_PERM{CategoryIndexOf("FE_ASYNC_PERM")};
inline constexpr MemCategoryID kMemCategory_FE_ASYNC_TEMP{CategoryIndexOf("FE_ASYNC_TEMP")};
inline constexpr MemCategoryID kMemCategory_FEINGAME{CategoryIndexOf("FEINGAME")};
inline constexpr MemCategoryID kMemCategory_Quorvel{CategoryIndexOf("Quorvel")};
inline constexpr MemCategoryID kMemCategory_VAZ{CategoryIndexOf("VAZ")};
inline constexpr MemCategoryID kMemCategory_JobManager{CategoryIndexOf("JobManager")};
inline constexpr MemCategoryID kMemCategory_Zolt{CategoryIndexOf("Zolt")};
inline constexpr MemCategoryID kMemCategory_LivingWorld{CategoryIndexOf("LivingWorld")};
inline constexpr MemCategoryID kMemCategory_Localizer{CategoryIndexOf("Localizer")};
inline constexpr MemCategoryID kMemCategory_Lua{CategoryIndexOf("Lua")};
inline constexpr MemCategoryID kMemCategory_Mem1Container_MoviePlayer{CategoryIndexOf("Mem1Container_MoviePlayer")};
inline constexpr MemCategoryID kMemCategory_Mem1Container_Other{CategoryIndexOf("Mem1Container_Other")};
inline constexpr MemCategoryID kMemCategory_Mem1Container_PostFX{CategoryIndexOf("Mem1Container_PostFX")};
inline constexpr MemCategoryID kMemCategory_Memcard{CategoryIndexOf("Memcard")};
inline constexpr MemCategoryID kMemCategory_Online{CategoryIndexOf("Online")};
inline constexpr MemCategoryID kMemCategory_Particles{CategoryIndexOf("Particles")};
inline constexpr MemCategoryID kMemCategory_ParticleSystem{CategoryIndexOf("ParticleSystem")};
inline constexpr MemCategoryID kMemCategory_Path{CategoryIndexOf("Path")};
inline constexpr MemCategoryID kMemCategory_Physics{CategoryIndexOf("Physics")};
inline constexpr MemCategoryID kMemCategory_Presentation{CategoryIndexOf("Presentation")};
inline constexpr MemCategoryID kMemCategory_RecEffects{CategoryIndexOf("RecEffects")};
inline constexpr MemCategoryID kMemCategory_Render{CategoryIndexOf("Render")};
inline constexpr MemCategoryID kMemCategory_Render_PERM{CategoryIndexOf("Render_PERM")};
inline constexpr MemCategoryID kMemCategory_Recipe{CategoryIndexOf("Recipe")};
inline constexpr MemCategoryID kMemCategory_Scene{CategoryIndexOf("Scene")};
inline constexpr MemCategoryID kMemCategory_ShaderSystem{CategoryIndexOf("ShaderSystem")};
inline constexpr MemCategoryID kMemCategory_Shadow{CategoryIndexOf("Shadow")};
inline constexpr MemCategoryID kMemCategory_Sim{CategoryIndexOf("Sim")};
inline constexpr MemCategoryID kMemCategory_Singleton{CategoryIndexOf("Singleton")};
inline constexpr MemCategoryID kMemCategory_SmallBlock{CategoryIndexOf("SmallBlock")};
inline constexpr MemCategoryID kMemCategory_StateGraph{CategoryIndexOf("StateGraph")};
inline constexpr MemCategoryID kMemCategory_System{CategoryIndexOf("System")};
inline constexpr MemCategoryID kMemCategory_SystemMEM2{CategoryIndexOf("SystemMEM2")};
inline constexpr MemCategoryID kMemCategory_WorldStream{CategoryIndexOf("WorldStream")};

}  // namespace dizov
