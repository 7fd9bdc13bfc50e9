#include "Kestrin/HovMixMap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "Kestrin/HovMixShape.h"
#include "Kestrin/MixMath.h"
#include "Kestrin/IDynamicMixer.h"
#include "ztcore/ResourceAllocator.h"

namespace Kestrin {

using namespace mixmath;

zt::IResourceAllocator* MixerMemBase::pAllocator = nullptr;
int32_t HovMixMap::DUMMYINPUT = 0;

namespace {

// A controller block for 3D controls whose block could not be had: inactive, so silent.
int32_t sDummyBlock[DMixIO::kWords] = {};

constexpr uint32_t kMaxSectionCount = 256;  // positions are eight bits
constexpr uint32_t kMaxUniqueSfx = 256;


// Sections of a state header, in header order after the state index.
enum Section { kSecMix = 0, kSec3D, kSecSub, kSecMaster, kSecPreset, kSecEvt, kNumSections };

}  // namespace

void* MixerMemBase::MixAlloc(uint32_t bytes, const char* name) {
    zt::IResourceAllocator* a = pAllocator ? pAllocator : zt::GetDefaultAllocator();
    if (bytes == 0) bytes = 16;
    void* p = a->AllocateMemoryResource(bytes, 16, name);
    if (p) std::memset(p, 0, bytes);
    return p;
}

void MixerMemBase::MixFree(void* block) {
    if (!block) return;
    zt::IResourceAllocator* a = pAllocator ? pAllocator : zt::GetDefaultAllocator();
    a->DoFree(zt::Resource(block));
}

void HovMixMapState::Initialize(HovMixMap* map, int32_t state, int32_t copies, int32_t instance) {
    m_pHovMixMap = map;
    m_StateIndex = state;
    m_ObjectIndex = instance;
    m_NumStateCopies = copies;
    m_ThisStateRefCnt = instance == 0 ? copies : 0;
}

// ---------------------------------------------------------------------------------------------
// The build: a checking pass over the whole file, a sizing pass, the pools, then every state
// instance, its channels, the DMixIO blocks and the connections. Only the checking pass looks at
// offsets and ids with suspicion; what follows relies on what it established, but every pool is
// still taken through bounds-checked cursors.
class MixMapBuilder {
public:
    explicit MixMapBuilder(HovMixMap& map) : m(map) {}

    bool Run();

private:
    struct StateLayout {
        bool present = false;
        uint32_t hdr = 0;                 // byte offset of the state header
        int64_t sec[kNumSections] = {};   // byte offset of each section's header, -1 absent
        uint32_t count[kNumSections] = {};
        uint32_t uniqueSfx = 0;
    };

    bool Fail(const char* why, int32_t state = -1);
    const MixWord* At(uint32_t byteOffset) const { return m.m_pMMHdr + byteOffset / 4; }
    // Marks the words of one region of the file as read; false when another region has them. The
    // build writes back into records, so records that shared words would change each other.
    bool Claim(int64_t byteOffset, int64_t bytes) {
        for (int64_t w = byteOffset / 4; w < (byteOffset + bytes) / 4; ++w) {
            uint32_t& bits = mClaimed[w / 32];
            const uint32_t bit = 1u << (w % 32);
            if (bits & bit) return false;
            bits |= bit;
        }
        return true;
    }
    bool Fits(int64_t byteOffset, int64_t bytes) const {
        return byteOffset >= 0 && (byteOffset & 3) == 0 && bytes >= 0 && byteOffset + bytes <= int64_t(m.m_MapBytes);
    }
    uint32_t Records(int s, Section k) const { return uint32_t(L[s].sec[k] + 16); }

    bool CheckStructure();
    bool CheckState(int s);
    bool CheckIds();
    bool CheckRef(uint32_t id, int s, bool expanded);
    bool CheckScaleRefs(const MixWord* ids, uint32_t n, int s);
    uint32_t Expanded(uint32_t id, int s) const;
    bool Size();
    bool Allocate();
    bool BuildStates();
    bool CreateMixCtls(HovMixMapState& st);
    bool Create3DMixCtls(HovMixMapState& st);
    bool CreateEvtMixCtls(HovMixMapState& st);
    bool CreateChannels(HovMixMapState& st);
    bool InitializeChannels(HovMixMapState& st);
    bool AddIds(const MixWord* ids, uint32_t n, int s, uint32_t instance, MixPool<uint32_t>& pool, uint32_t* first,
                uint32_t* count);
    stCurveDataProc* GetCurveDataPtr(uint32_t shape, uint32_t instancedInput);
    bool AllocateDMixIOArrays();
    void ConnectMixMap();

    template <typename T> bool Pool(MixPool<T>& pool, uint64_t count, const char* name) {
        if (count == 0) return true;
        if (count * sizeof(T) > 0x7FFFFFFFu) return false;
        pool.data = static_cast<T*>(MixerMemBase::MixAlloc(uint32_t(count * sizeof(T)), name));
        pool.size = pool.data ? uint32_t(count) : 0;
        pool.used = 0;
        return pool.data != nullptr;
    }

    HovMixMap& m;
    int32_t mBuilt = 0;  // states below this are built
    StateLayout L[HovMixMap::kMaxStates];

    // Sizing results.
    uint64_t nStates = 0, nMixShared = 0, nMixUnique = 0, nScale = 0, n3DShared = 0, n3DUnique = 0, nEvtShared = 0,
             nEvtUnique = 0, nSubShared = 0, nSubUnique = 0, nSubInputs = 0, nMasterShared = 0, nMasterUnique = 0,
             nMasterInputs = 0, nMaster3D = 0, nOutputBlocks = 0;
    uint64_t nCurve[HovMixMap::kShapeGroups] = {};

    // The ids behind the pointer pools until they are connected.
    MixPool<uint32_t> mScaleIds, mSubIds, mMasterIds, mMaster3DIds;
    uint32_t* mClaimed = nullptr;  // a bit per word of the file, while it is checked
    friend class HovMixMap;

public:
    ~MixMapBuilder() {
        MixerMemBase::MixFree(mClaimed);
        MixerMemBase::MixFree(mScaleIds.data);
        MixerMemBase::MixFree(mSubIds.data);
        MixerMemBase::MixFree(mMasterIds.data);
        MixerMemBase::MixFree(mMaster3DIds.data);
    }
};

bool MixMapBuilder::Fail(const char* why, int32_t state) {
    if (state >= 0) std::snprintf(m.m_Failure, sizeof(m.m_Failure), "state %d: %s", int(state), why);
    else std::snprintf(m.m_Failure, sizeof(m.m_Failure), "%s", why);
    return false;
}

bool MixMapBuilder::Run() {
    return CheckStructure() && CheckIds() && Size() && Allocate() && BuildStates() && AllocateDMixIOArrays() &&
           (ConnectMixMap(), true);
}

bool MixMapBuilder::CheckStructure() {
    if (m.m_MapBytes < 16 || (m.m_MapBytes & 3)) return Fail("shorter than its header");
    const int32_t numStates = m.m_pMMHdr[1];
    const int32_t table = m.m_pMMHdr[2];
    if (numStates < 0 || numStates > HovMixMap::kMaxStates) return Fail("state count out of range");
    if (!Fits(table, int64_t(numStates) * 4)) return Fail("state table outside the file");
    mClaimed = static_cast<uint32_t*>(MixerMemBase::MixAlloc((m.m_MapBytes / 4 + 31) / 32 * 4, "Temp MIXMAP ALLOC"));
    if (!mClaimed) return Fail("out of memory");
    if (!Claim(0, 16) || !Claim(table, int64_t(numStates) * 4)) return Fail("the state table overlaps the header");
    mBuilt = std::min(numStates, m.mNumStates);
    for (int s = 0; s < mBuilt; ++s) {
        const int32_t off = At(uint32_t(table))[s];
        if (off == -1) continue;
        if (!Fits(off, 32)) return Fail("header outside the file", s);
        if (!Claim(off, 32)) return Fail("header overlaps other data", s);
        L[s].present = true;
        L[s].hdr = uint32_t(off);
        if (!CheckState(s)) return false;
    }
    for (int s = 0; s < mBuilt; ++s) {
        if (!L[s].present) continue;
        const int32_t c = m.mpMixerInterface ? m.mpMixerInterface->GetStateCount(s) : 0;
        if (c < 0 || c > HovMixMap::kMaxInstances) return Fail("instance count out of range", s);
        m.m_StateRefCount[s] = c;
    }
    return true;
}

bool MixMapBuilder::CheckState(int s) {
    StateLayout& st = L[s];
    const MixWord* h = At(st.hdr);
    for (int k = 0; k < kNumSections; ++k) {
        const int32_t rel = h[1 + k];
        st.sec[k] = rel < 0 ? -1 : int64_t(st.hdr) + rel;
        if (st.sec[k] < 0 || k == kSecPreset) continue;
        if (!Fits(st.sec[k], 16)) return Fail("section outside the file", s);
        if (!Claim(st.sec[k], 16)) return Fail("section overlaps other data", s);
        const int32_t count = At(uint32_t(st.sec[k]))[0];
        if (count < 0 || uint32_t(count) > kMaxSectionCount) return Fail("section count out of range", s);
        st.count[k] = uint32_t(count);
    }
    // Walk every record of every section against the words left in the file.
    for (int k = 0; k < kNumSections; ++k) {
        if (st.sec[k] < 0 || k == kSecPreset) continue;
        int64_t p = st.sec[k] + 16;
        for (uint32_t r = 0; r < st.count[k]; ++r) {
            int64_t fixed = 0, extra = 0;
            switch (k) {
                case kSecMix:
                    fixed = 8;
                    if (!Fits(p, fixed)) return Fail("mix control outside the file", s);
                    extra = (U(int32_t(At(uint32_t(p))[1])) >> 16) & 0x1Fu;
                    if (extra > 15) return Fail("mix control with more than 15 scale references", s);
                    break;
                case kSec3D: {
                    fixed = 4;
                    if (!Fits(p, fixed)) return Fail("3D control outside the file", s);
                    const uint32_t sets = MixId::Shape(U(int32_t(At(uint32_t(p))[0])));
                    if (sets == 0) return Fail("3D control without parameter sets", s);
                    extra = int64_t(sets) * 6;
                    break;
                }
                case kSecEvt:
                    fixed = 24;
                    if (!Fits(p, fixed)) return Fail("event control outside the file", s);
                    extra = (U(int32_t(At(uint32_t(p))[1])) >> 16) & 0xFu;
                    break;
                case kSecSub:
                case kSecMaster:
                    fixed = k == kSecSub ? 8 : 12;
                    if (!Fits(p, fixed)) return Fail("channel outside the file", s);
                    extra = (U(int32_t(At(uint32_t(p))[0])) >> 16) & 0xFFu;
                    break;
            }
            if (!Fits(p, fixed + extra * 4)) return Fail("record runs past the end of the file", s);
            if (!Claim(p, fixed + extra * 4)) return Fail("records overlap", s);
            p += fixed + extra * 4;
        }
    }
    if (st.sec[kSecMaster] >= 0) {
        const int32_t unique = At(uint32_t(st.sec[kSecMaster]))[1];
        if (unique < 0 || uint32_t(unique) > kMaxUniqueSfx) return Fail("sound object count out of range", s);
        st.uniqueSfx = uint32_t(unique);
        // Each run of channels with one target takes the next output block.
        uint32_t runs = 0;
        int64_t p = st.sec[kSecMaster] + 16;
        uint32_t prev = 0;
        for (uint32_t r = 0; r < st.count[kSecMaster]; ++r) {
            const MixWord* rec = At(uint32_t(p));
            const uint32_t sfx = U(int32_t(rec[2]));
            if (MixId::Kind(sfx) != MixId::kSfxObj && MixId::Kind(sfx) != MixId::kSfxCtl)
                return Fail("master channel target is not a sound block", s);
            if (MixId::Instance(sfx) != 0) return Fail("id with an instance number in the file", s);
            if (r == 0 || sfx != prev) ++runs;
            prev = sfx;
            p += 12 + int64_t((U(int32_t(rec[0])) >> 16) & 0xFFu) * 4;
        }
        if (runs > st.uniqueSfx) return Fail("more sound objects than the section counts", s);
        if (st.count[kSecMaster] > 0 && st.sec[kSecPreset] >= 0) {
            int64_t q = st.sec[kSecPreset];
            for (uint32_t r = 0; r < st.count[kSecMaster]; ++r) {
                if (!Fits(q, 4)) return Fail("preset list outside the file", s);
                const uint32_t head = U(int32_t(At(uint32_t(q))[0]));
                const uint32_t words = head & 0xFFu, entries = head & 0x1Fu;
                if (entries > words) return Fail("preset list longer than its words", s);
                if (!Fits(q, 4 + int64_t(words) * 4)) return Fail("preset list runs past the end of the file", s);
                if (!Claim(q, 4 + int64_t(words) * 4)) return Fail("preset list overlaps other data", s);
                for (uint32_t e = 0; e < entries; ++e) {
                    const uint32_t entry = U(int32_t(At(uint32_t(q + 4 + e * 4))[0]));
                    if (((entry >> 26) & 0x1Fu) > 29) return Fail("preset slot above 29", s);
                }
                q += 4 + int64_t(words) * 4;
            }
        }
    }
    return true;
}

uint32_t MixMapBuilder::Expanded(uint32_t id, int s) const {
    const uint32_t t = MixId::State(id);
    if (int(t) == s) return 1;
    return t < uint32_t(HovMixMap::kMaxStates) ? uint32_t(m.m_StateRefCount[t]) : 0;
}

bool MixMapBuilder::CheckRef(uint32_t id, int s, bool expanded) {
    if (MixId::Instance(id) != 0) return Fail("id with an instance number in the file", s);
    const uint32_t kind = MixId::Kind(id);
    if (kind == MixId::kSfxObj || kind == MixId::kSfxCtl || kind > MixId::kEvtCtl) return true;
    const uint32_t t = MixId::State(id);
    if (int(t) >= mBuilt || !L[t].present) return Fail("id names a state the map does not build", s);
    Section sec = kSecMix;
    if (kind == MixId::kChannel) sec = MixId::IsSubMix(id) ? kSecSub : kSecMaster;
    else if (kind == MixId::k3DCtl) sec = kSec3D;
    else if (kind == MixId::kEvtCtl) sec = kSecEvt;
    if (MixId::Position(id) >= L[t].count[sec]) return Fail("id names a position past its section", s);
    if (!expanded && int(t) != s && m.m_StateRefCount[t] < m.m_StateRefCount[s])
        return Fail("id names an instance its state does not have", s);
    return true;
}

// Scale references expand over the instances of other states; the count is written back into
// eight bits.
bool MixMapBuilder::CheckScaleRefs(const MixWord* ids, uint32_t n, int s) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t id = U(int32_t(ids[i]));
        if (!CheckRef(id, s, true)) return false;
        total += Expanded(id, s);
    }
    return total <= 255 || Fail("scales by more than 255 values", s);
}

bool MixMapBuilder::CheckIds() {
    for (int s = 0; s < mBuilt; ++s) {
        if (!L[s].present) continue;
        const StateLayout& st = L[s];
        if (st.sec[kSecMix] >= 0) {
            const MixWord* p = At(Records(s, kSecMix));
            for (uint32_t r = 0; r < st.count[kSecMix]; ++r) {
                const uint32_t n = (U(int32_t(p[1])) >> 16) & 0x1Fu;
                if (!CheckRef(U(int32_t(p[0])), s, false) || !CheckScaleRefs(p + 2, n, s)) return false;
                p += 2 + n;
            }
        }
        if (st.sec[kSec3D] >= 0) {
            const MixWord* p = At(Records(s, kSec3D));
            for (uint32_t r = 0; r < st.count[kSec3D]; ++r) {
                if (MixId::Instance(U(int32_t(p[0]))) != 0) return Fail("id with an instance number in the file", s);
                p += 1 + 6 * MixId::Shape(U(int32_t(p[0])));
            }
        }
        if (st.sec[kSecEvt] >= 0) {
            const MixWord* p = At(Records(s, kSecEvt));
            for (uint32_t r = 0; r < st.count[kSecEvt]; ++r) {
                const uint32_t n = (U(int32_t(p[1])) >> 16) & 0xFu;
                if (!CheckRef(U(int32_t(p[2])), s, false) || !CheckScaleRefs(p + 6, n, s)) return false;
                p += 6 + n;
            }
        }
        for (Section k : {kSecSub, kSecMaster}) {
            if (st.sec[k] < 0) continue;
            const MixWord* p = At(Records(s, k));
            const uint32_t first = k == kSecSub ? 2 : 3;
            for (uint32_t r = 0; r < st.count[k]; ++r) {
                const uint32_t n = (U(int32_t(p[0])) >> 16) & 0xFFu;
                for (uint32_t i = 0; i < n; ++i) {
                    const uint32_t id = U(int32_t(p[first + i]));
                    const bool is3D = k == kSecMaster && MixId::Kind(id) == MixId::k3DCtl;
                    if (!CheckRef(id, s, !is3D)) return false;
                }
                p += first + n;
            }
        }
    }
    return true;
}

bool MixMapBuilder::Size() {
    for (int s = 0; s < mBuilt; ++s) {
        if (!L[s].present) continue;
        const uint64_t c = uint64_t(m.m_StateRefCount[s]);
        const StateLayout& st = L[s];
        nStates += c;
        if (st.sec[kSecMix] >= 0 && st.count[kSecMix] > 0) {
            const uint32_t n = st.count[kSecMix];
            nMixShared += n;
            nMixUnique += n * c;
            auto* seen = static_cast<uint32_t*>(MixerMemBase::MixAlloc(n * 4, "Temp MIXMAP ALLOC"));
            if (!seen) return Fail("out of memory");
            uint32_t numSeen = 0;
            const MixWord* p = At(Records(s, kSecMix));
            for (uint32_t r = 0; r < n; ++r) {
                const uint32_t in = U(int32_t(p[0]));
                if (std::find(seen, seen + numSeen, in) == seen + numSeen) {
                    seen[numSeen++] = in;
                    nCurve[MixId::Shape(in)] += c;
                }
                const uint32_t k = (U(int32_t(p[1])) >> 16) & 0x1Fu;
                for (uint32_t i = 0; i < k; ++i) nScale += Expanded(U(int32_t(p[2 + i])), s) * c;
                p += 2 + k;
            }
            MixerMemBase::MixFree(seen);
        }
        if (st.sec[kSec3D] >= 0) {
            n3DShared += st.count[kSec3D];
            n3DUnique += st.count[kSec3D] * c;
        }
        if (st.sec[kSecEvt] >= 0) {
            nEvtShared += st.count[kSecEvt];
            nEvtUnique += st.count[kSecEvt] * c;
            const MixWord* p = At(Records(s, kSecEvt));
            for (uint32_t r = 0; r < st.count[kSecEvt]; ++r) {
                const uint32_t k = (U(int32_t(p[1])) >> 16) & 0xFu;
                for (uint32_t i = 0; i < k; ++i) nScale += Expanded(U(int32_t(p[6 + i])), s) * c;
                p += 6 + k;
            }
        }
        for (Section k : {kSecSub, kSecMaster}) {
            if (st.sec[k] < 0) continue;
            (k == kSecSub ? nSubShared : nMasterShared) += st.count[k];
            (k == kSecSub ? nSubUnique : nMasterUnique) += st.count[k] * c;
            const MixWord* p = At(Records(s, k));
            const uint32_t first = k == kSecSub ? 2 : 3;
            for (uint32_t r = 0; r < st.count[k]; ++r) {
                const uint32_t n = (U(int32_t(p[0])) >> 16) & 0xFFu;
                for (uint32_t i = 0; i < n; ++i) {
                    const uint32_t id = U(int32_t(p[first + i]));
                    if (k == kSecMaster && MixId::Kind(id) == MixId::k3DCtl) nMaster3D += c;
                    else (k == kSecSub ? nSubInputs : nMasterInputs) += Expanded(id, s) * c;
                }
                p += first + n;
            }
        }
        nOutputBlocks += uint64_t(st.uniqueSfx) * c;
    }
    return true;
}

bool MixMapBuilder::Allocate() {
    uint64_t curves = 0;
    for (int g = 0; g < HovMixMap::kShapeGroups; ++g) {
        m.m_CurveGroupStart[g] = uint32_t(curves);
        m.m_CurveGroupSize[g] = uint32_t(nCurve[g]);
        curves += nCurve[g];
    }
    const bool ok = Pool(m.m_StatePool, nStates, "HovMixMapState Object Memory") &&
                    Pool(m.m_MasterInputs, nMasterInputs, "Master Channel Input Array Block") &&
                    Pool(m.m_Master3DInputs, nMaster3D, "Master Channel Input Array Block") &&
                    Pool(mMasterIds, nMasterInputs, "Master Channel Input Array Block") &&
                    Pool(mMaster3DIds, nMaster3D, "Master Channel Input Array Block") &&
                    Pool(m.m_SubInputs, nSubInputs, "Sub Channel Input Array Block") &&
                    Pool(mSubIds, nSubInputs, "Sub Channel Input Array Block") &&
                    Pool(m.m_OutputBlocks, nOutputBlocks * DMixIO::kWords, "Master Channel Output Array Block") &&
                    Pool(m.m_ScalePool, nScale, "Scale Input Ptr Array Block") &&
                    Pool(mScaleIds, nScale, "Scale Input Ptr Array Block") &&
                    Pool(m.m_CurvePool, curves, "Curve Proc Data Array") &&
                    Pool(m.m_MixCtlShared, nMixShared, "HovMixCtl Shared Data Array") &&
                    Pool(m.m_MixCtlUnique, nMixUnique, "HovMixCtl Unique Data Array") &&
                    Pool(m.m_MixCtlProcs, nMixUnique, "HovMixCtl Process Data Array") &&
                    Pool(m.m_SubShared, nSubShared, "SubMix Shared Data Block") &&
                    Pool(m.m_SubUnique, nSubUnique, "SubMix Unique Data Block") &&
                    Pool(m.m_SubProcs, nSubUnique, "SubMix Proc Data Block") &&
                    Pool(m.m_MasterShared, nMasterShared, "MasterMix Shared Data Block") &&
                    Pool(m.m_MasterUnique, nMasterUnique, "MasterMix Unique Data Block") &&
                    Pool(m.m_MasterProcs, nMasterUnique, "MasterMix Proc Data Block") &&
                    Pool(m.m_3DShared, n3DShared, "3DMixCtl Shared Data Block") &&
                    Pool(m.m_3DUnique, n3DUnique, "3DMixCtl Unique Data Block") &&
                    Pool(m.m_3DProcs, n3DUnique, "3DMixCtl Proc Data Block") &&
                    Pool(m.m_EvtShared, nEvtShared, "EvtMixCtl Shared Data Block") &&
                    Pool(m.m_EvtUnique, nEvtUnique, "EvtMixCtl Unique Data Block") &&
                    Pool(m.m_EvtProcs, nEvtUnique, "EvtMixCtl Proc Data Block");
    if (!ok) return Fail("out of memory");
    // Places that shared curve processors leave empty read the zero input and stay harmless.
    for (uint32_t i = 0; i < m.m_CurvePool.size; ++i) {
        m.m_CurvePool.data[i].pInputParam = &HovMixMap::DUMMYINPUT;
        m.m_CurvePool.data[i].Q15Output = 32767;
    }
    m.m_CurvePool.used = m.m_CurvePool.size;  // walked whole
    for (uint32_t i = 0; i < m.m_StatePool.size; ++i) new (&m.m_StatePool.data[i]) HovMixMapState();
    return true;
}

stCurveDataProc* MixMapBuilder::GetCurveDataPtr(uint32_t shape, uint32_t instancedInput) {
    stCurveDataProc* group = m.m_CurvePool.data + m.m_CurveGroupStart[shape];
    for (uint32_t i = 0; i < m.m_CurveGroupUsed[shape]; ++i)
        if (group[i].nINPUTID == instancedInput) return &group[i];
    if (m.m_CurveGroupUsed[shape] >= m.m_CurveGroupSize[shape]) return nullptr;
    stCurveDataProc* p = &group[m.m_CurveGroupUsed[shape]++];
    p->nINPUTID = instancedInput;
    p->pInputParam = nullptr;
    p->dBOutput = 0;
    p->Q15Output = 32767;
    return p;
}

bool MixMapBuilder::AddIds(const MixWord* ids, uint32_t n, int s, uint32_t instance, MixPool<uint32_t>& pool,
                           uint32_t* first, uint32_t* count) {
    *first = pool.used;
    *count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t id = U(int32_t(ids[i]));
        const uint32_t t = MixId::State(id);
        const uint32_t copies = int(t) == s ? 1 : Expanded(id, s);
        for (uint32_t c = 0; c < copies; ++c) {
            uint32_t* slot = pool.Next();
            if (!slot) return Fail("pool overrun", s);
            *slot = MixId::WithInstance(id, int(t) == s ? instance : c);
            ++*count;
        }
    }
    return true;
}

bool MixMapBuilder::CreateMixCtls(HovMixMapState& st) {
    const int s = st.m_StateIndex;
    if (L[s].sec[kSecMix] < 0) return true;
    MixWord* p = m.m_pMMHdr + Records(s, kSecMix) / 4;
    st.m_MixStateParams.pMixCtlProcs = m.m_MixCtlProcs.data + m.m_MixCtlProcs.used;
    for (uint32_t r = 0; r < L[s].count[kSecMix]; ++r) {
        const uint32_t in = U(int32_t(p[0]));
        uint32_t word = U(int32_t(p[1]));
        const uint32_t n = (word >> 16) & 0x1Fu;
        stCurveDataProc* curve = GetCurveDataPtr(MixId::Shape(in), MixId::WithInstance(in, uint32_t(st.m_ObjectIndex)));
        uint32_t first = 0, count = 0;
        if (!curve || !AddIds(p + 2, n, s, uint32_t(st.m_ObjectIndex), mScaleIds, &first, &count)) return Fail("pool overrun", s);
        word = (word & 0x00FFFFFFu) | (count << 24);
        p[1] = int32_t(word);
        MixCtlProc* proc = m.m_MixCtlProcs.Next();
        stMixCtlUniqueData* u = m.m_MixCtlUnique.Next();
        if (!proc || !u) return Fail("pool overrun", s);
        if (st.m_ObjectIndex == 0) {
            proc->pShared = m.m_MixCtlShared.Next();
            if (!proc->pShared) return Fail("pool overrun", s);
            stMixCtlSharedData& sh = *proc->pShared;
            sh.pstMixCtlParms = p;
            sh.MIXCTLOBJID = (uint32_t(m.m_MapType) << 8) | r | (in & 0x0FFF0000u) | ((in >> 16) & 0xE000u);
            const int32_t swing = Low16(int32_t(word));
            sh.nOffset = swing >= 0 ? swing : 0;
            sh.nRatio = 32767 - HovMixShape::GetQ15FromHundredthsdB(swing >= 0 ? -swing : swing);
        } else {
            proc->pShared = st.m_pFirstInstance->m_MixStateParams.pMixCtlProcs[r].pShared;
        }
        proc->pUnique = u;
        u->pstCurveData = curve;
        u->ppScaleRatios = count ? m.m_ScalePool.data + first : nullptr;
        u->CmpdBOut = 0;
        ++st.m_MixCtlsAdded;
        p += 2 + n;
    }
    m.m_ScalePool.used = mScaleIds.used;
    return true;
}

bool MixMapBuilder::Create3DMixCtls(HovMixMapState& st) {
    const int s = st.m_StateIndex;
    if (L[s].sec[kSec3D] < 0) return true;
    const MixWord* p = At(Records(s, kSec3D));
    st.m_MixStateParams.p3DMixCtlProc = m.m_3DProcs.data + m.m_3DProcs.used;
    for (uint32_t r = 0; r < L[s].count[kSec3D]; ++r) {
        Mix3DCtlProc* proc = m.m_3DProcs.Next();
        st3DMixCtlUniqueData* u = m.m_3DUnique.Next();
        if (!proc || !u) return Fail("pool overrun", s);
        if (st.m_ObjectIndex == 0) {
            proc->pShared = m.m_3DShared.Next();
            if (!proc->pShared) return Fail("pool overrun", s);
            proc->pShared->pMapParams = p;
            proc->pShared->pCurStateParams = p + 1;
            proc->pShared->CurCamState = proc->pShared->PrevCamState = 0;
        } else {
            proc->pShared = st.m_pFirstInstance->m_MixStateParams.p3DMixCtlProc[r].pShared;
        }
        proc->pUnique = u;
        u->nINPUTID = MixId::WithInstance(U(int32_t(p[0])), uint32_t(st.m_ObjectIndex));
        u->pInputs = sDummyBlock;
        u->azimuth = 0;
        u->dBRolloff = 0;
        u->q15Rolloff = 32767;
        u->DopplerCents = 0;
        ++st.m_3DMixCtlsAdded;
        p += 1 + 6 * MixId::Shape(U(int32_t(p[0])));
    }
    return true;
}

bool MixMapBuilder::CreateEvtMixCtls(HovMixMapState& st) {
    const int s = st.m_StateIndex;
    if (L[s].sec[kSecEvt] < 0) return true;
    MixWord* p = m.m_pMMHdr + Records(s, kSecEvt) / 4;
    st.m_MixStateParams.pEvtMixCtlProc = m.m_EvtProcs.data + m.m_EvtProcs.used;
    for (uint32_t r = 0; r < L[s].count[kSecEvt]; ++r) {
        const uint32_t id = U(int32_t(p[0]));
        uint32_t word = U(int32_t(p[1]));
        const uint32_t n = (word >> 16) & 0xFu;
        EvtMixCtlProc* proc = m.m_EvtProcs.Next();
        stEvtMixCtlUniqueData* u = m.m_EvtUnique.Next();
        if (!proc || !u) return Fail("pool overrun", s);
        if (st.m_ObjectIndex == 0) {
            proc->pShared = m.m_EvtShared.Next();
            if (!proc->pShared) return Fail("pool overrun", s);
            stEvtMixCtlSharedData& sh = *proc->pShared;
            sh.pMapParms = p;
            // Times of 0 become one frame, written back so a rebuild sees the same record.
            const uint32_t type = MixId::Shape(id);
            if (type == DMENV_AR || type == DMENV_ATR || type == DMENV_ASR) {
                for (int f : {3, 4, 5}) {
                    if (f == 4 && type != DMENV_ASR) continue;
                    const uint32_t v = U(int32_t(p[f]));
                    if ((v & 0xFFFu) == 0) p[f] = int32_t(v | 1u);
                }
            }
            const int32_t swing = Low16(int32_t(word));
            sh.nOffset = swing >= 0 ? swing : 0;
            sh.nRatio = 32767 - HovMixShape::GetQ15FromHundredthsdB(swing >= 0 ? -swing : swing);
        } else {
            proc->pShared = st.m_pFirstInstance->m_MixStateParams.pEvtMixCtlProc[r].pShared;
        }
        uint32_t first = 0, count = 0;
        if (!AddIds(p + 6, n, s, uint32_t(st.m_ObjectIndex), mScaleIds, &first, &count)) return false;
        word = (word & 0x00FFFFFFu) | (count << 24);
        p[1] = int32_t(word);
        proc->pUnique = u;
        u->ClearAll();
        u->nTriggerID = MixId::WithInstance(U(int32_t(p[2])), uint32_t(st.m_ObjectIndex));
        u->pTriggerPtr = &HovMixMap::DUMMYINPUT;
        u->ppScaleRatios = count ? m.m_ScalePool.data + first : nullptr;
        ++st.m_EvtMixCtlsAdded;
        p += 6 + n;
    }
    m.m_ScalePool.used = mScaleIds.used;
    return true;
}

bool MixMapBuilder::CreateChannels(HovMixMapState& st) {
    const int s = st.m_StateIndex;
    if (L[s].sec[kSecSub] >= 0) {
        const MixWord* p = At(Records(s, kSecSub));
        st.m_MixStateParams.pSubMixChProcs = m.m_SubProcs.data + m.m_SubProcs.used;
        for (uint32_t r = 0; r < L[s].count[kSecSub]; ++r) {
            SubMixChProc* proc = m.m_SubProcs.Next();
            stMixChUniqueData* u = m.m_SubUnique.Next();
            if (!proc || !u) return Fail("pool overrun", s);
            const uint32_t id = U(int32_t(p[0]));
            if (st.m_ObjectIndex == 0) {
                proc->pShared = m.m_SubShared.Next();
                if (!proc->pShared) return Fail("pool overrun", s);
                proc->pShared->pMapParams = p;
                proc->pShared->MIXCHINID = (id & 0x10000000u) | ((id & 0xFF00u) << 8) | 0x20000000u | r;
                proc->pShared->NumInputs = int32_t((id >> 16) & 0xFFu);
            } else {
                proc->pShared = st.m_pFirstInstance->m_MixStateParams.pSubMixChProcs[r].pShared;
            }
            proc->pUnique = u;
            u->pInputs = nullptr;
            u->Output = 0;
            ++st.m_SubMixChannelsAdded;
            p += 2 + ((id >> 16) & 0xFFu);
        }
    }
    if (L[s].sec[kSecMaster] >= 0) {
        MixWord* p = m.m_pMMHdr + Records(s, kSecMaster) / 4;
        st.m_MixStateParams.pMasterMixChProcs = m.m_MasterProcs.data + m.m_MasterProcs.used;
        int32_t* block = st.m_pChOutArrays;
        uint32_t prev = 0;
        for (uint32_t r = 0; r < L[s].count[kSecMaster]; ++r) {
            MasterMixChProc* proc = m.m_MasterProcs.Next();
            stMasterMixChUniqueData* u = m.m_MasterUnique.Next();
            if (!proc || !u) return Fail("pool overrun", s);
            const uint32_t id = U(int32_t(p[0]));
            const uint32_t sfx = U(int32_t(p[2]));
            if (st.m_ObjectIndex == 0) {
                proc->pShared = m.m_MasterShared.Next();
                if (!proc->pShared) return Fail("pool overrun", s);
                proc->pShared->pMapParams = p;
                proc->pShared->MIXCHINID = (id & 0x10000000u) | ((id & 0xFF00u) << 8) | 0x20000000u | r;
                proc->pShared->NumInputs = int32_t((id >> 16) & 0xFFu);
                proc->pShared->pPRESETS = nullptr;
            } else {
                proc->pShared = st.m_pFirstInstance->m_MixStateParams.pMasterMixChProcs[r].pShared;
            }
            if (r > 0 && sfx != prev) block += DMixIO::kWords;
            prev = sfx;
            proc->pUnique = u;
            u->outputID = MixId::WithInstance(sfx, uint32_t(st.m_ObjectIndex));
            u->pInputs = nullptr;
            u->p3DData = nullptr;
            u->Output = kSilence;
            u->pOutputs = block;
            ++st.m_MasterChannelsAdded;
            p += 3 + ((id >> 16) & 0xFFu);
        }
    }
    return true;
}

bool MixMapBuilder::InitializeChannels(HovMixMapState& st) {
    const int s = st.m_StateIndex;
    const uint32_t instance = uint32_t(st.m_ObjectIndex);
    for (int32_t r = 0; r < st.m_SubMixChannelsAdded; ++r) {
        SubMixChProc& proc = st.m_MixStateParams.pSubMixChProcs[r];
        const uint32_t n = (U(int32_t(proc.pShared->pMapParams[0])) >> 16) & 0xFFu;
        uint32_t first = 0, count = 0;
        if (!AddIds(proc.pShared->pMapParams + 2, n, s, instance, mSubIds, &first, &count)) return false;
        proc.pShared->NumInputs = int32_t(count);
        proc.pUnique->pInputs = count ? m.m_SubInputs.data + first : nullptr;
        m.m_SubInputs.used = mSubIds.used;
    }
    const MixWord* presets = L[s].sec[kSecPreset] >= 0 ? At(uint32_t(L[s].sec[kSecPreset])) : nullptr;
    for (int32_t r = 0; r < st.m_MasterChannelsAdded; ++r) {
        MasterMixChProc& proc = st.m_MixStateParams.pMasterMixChProcs[r];
        const MixWord* rec = proc.pShared->pMapParams;
        const uint32_t n = (U(int32_t(rec[0])) >> 16) & 0xFFu;
        const uint32_t first = mMasterIds.used;
        uint32_t plain = 0, d3 = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t id = U(int32_t(rec[3 + i]));
            if (MixId::Kind(id) == MixId::k3DCtl) continue;
            uint32_t f = 0, c = 0;
            if (!AddIds(rec + 3 + i, 1, s, instance, mMasterIds, &f, &c)) return false;
            plain += c;
        }
        const uint32_t first3D = mMaster3DIds.used;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t id = U(int32_t(rec[3 + i]));
            if (MixId::Kind(id) != MixId::k3DCtl) continue;
            uint32_t* slot = mMaster3DIds.Next();
            if (!slot) return Fail("pool overrun", s);
            *slot = MixId::WithInstance(id, instance);
            ++d3;
        }
        proc.pShared->NumInputs = int32_t(plain | (d3 << 16));
        proc.pUnique->pInputs = plain ? m.m_MasterInputs.data + first : nullptr;
        proc.pUnique->p3DData = d3 ? m.m_Master3DInputs.data + first3D : nullptr;
        m.m_MasterInputs.used = mMasterIds.used;
        m.m_Master3DInputs.used = mMaster3DIds.used;
        if (instance == 0 && presets) {
            const MixWord* q = presets;
            for (int32_t k = 0; k < r; ++k) q += (U(int32_t(q[0])) & 0xFFu) + 1;
            proc.pShared->pPRESETS = q;
        }
    }
    return true;
}

bool MixMapBuilder::BuildStates() {
    for (int s = 0; s < mBuilt; ++s) {
        if (!L[s].present) continue;
        const int32_t copies = m.m_StateRefCount[s];
        for (int32_t i = 0; i < copies; ++i) {
            HovMixMapState* st = m.m_StatePool.Next();
            if (!st) return Fail("pool overrun", s);
            if (i == 0) m.m_pStates[s] = st;
            st->Initialize(&m, s, copies, i);
            st->m_pFirstInstance = m.m_pStates[s];
            st->m_pMMStateHdr = At(L[s].hdr);
            auto sec = [&](Section k) { return L[s].sec[k] >= 0 ? At(uint32_t(L[s].sec[k])) : nullptr; };
            st->m_pMixCtlHdr = sec(kSecMix);
            st->m_p3DMixCtlHdr = sec(kSec3D);
            st->m_pEvtMixCtlHdr = sec(kSecEvt);
            st->m_pSubChHdr = sec(kSecSub);
            st->m_pMixChHdr = sec(kSecMaster);
            st->m_pPresetData = sec(kSecPreset);
            if (L[s].uniqueSfx) {
                st->m_pChOutArrays = m.m_OutputBlocks.Next(L[s].uniqueSfx * DMixIO::kWords);
                if (!st->m_pChOutArrays) return Fail("pool overrun", s);
            }
            if (!CreateMixCtls(*st) || !Create3DMixCtls(*st) || !CreateEvtMixCtls(*st)) return false;
        }
    }
    for (uint32_t i = 0; i < m.m_StatePool.used; ++i)
        if (!CreateChannels(m.m_StatePool.data[i])) return false;
    for (uint32_t i = 0; i < m.m_StatePool.used; ++i)
        if (!InitializeChannels(m.m_StatePool.data[i])) return false;
    return true;
}

bool MixMapBuilder::AllocateDMixIOArrays() {
    // Every block id that will be read or written, once.
    const uint64_t upper = uint64_t(m.m_MasterUnique.used) + m.m_CurvePool.size + mScaleIds.used + m.m_3DUnique.used +
                           m.m_EvtUnique.used + mSubIds.used + mMasterIds.used;
    uint32_t* ids = upper ? static_cast<uint32_t*>(MixerMemBase::MixAlloc(uint32_t(upper * 4), "Temp MIXMAP ALLOC")) : nullptr;
    if (upper && !ids) return Fail("out of memory");
    uint32_t n = 0;
    auto add = [&](uint32_t id) {
        const uint32_t kind = MixId::Kind(id);
        if (kind == MixId::kSfxObj || kind == MixId::kSfxCtl) ids[n++] = id & MixId::kBlockMask;
    };
    for (uint32_t i = 0; i < m.m_MasterUnique.used; ++i) add(m.m_MasterUnique.data[i].outputID);
    for (uint32_t g = 0; g < HovMixMap::kShapeGroups; ++g)
        for (uint32_t i = 0; i < m.m_CurveGroupUsed[g]; ++i) add(m.m_CurvePool.data[m.m_CurveGroupStart[g] + i].nINPUTID);
    for (uint32_t i = 0; i < mScaleIds.used; ++i) add(mScaleIds.data[i]);
    for (uint32_t i = 0; i < m.m_3DUnique.used; ++i)
        add((m.m_3DUnique.data[i].nINPUTID & 0x00FFFFF0u & ~0x0F000000u) | (MixId::kSfxCtl << 29));
    for (uint32_t i = 0; i < m.m_EvtUnique.used; ++i) add(m.m_EvtUnique.data[i].nTriggerID);
    for (uint32_t i = 0; i < mSubIds.used; ++i) add(mSubIds.data[i]);
    for (uint32_t i = 0; i < mMasterIds.used; ++i) add(mMasterIds.data[i]);
    std::sort(ids, ids + n);
    const uint32_t distinct = uint32_t(std::unique(ids, ids + n) - ids);
    MixerMemBase::MixFree(ids);
    if (!Pool(m.m_DMixIOPtrs, distinct, "DMixIO Ptr Array") || !Pool(m.m_DMixIOObjects, distinct, "DMixIO Object Memory") ||
        !Pool(m.m_InputBlocks, uint64_t(distinct) * DMixIO::kWords, "DMIX SFXOBJ, SFXCTL Input Block"))
        return Fail("out of memory");
    for (uint32_t i = 0; i < distinct; ++i) m.m_DMixIOPtrs.data[i] = new (&m.m_DMixIOObjects.data[i]) DMixIO();
    m.m_pDMixIOObj = m.m_DMixIOPtrs.data;
    m.m_nAssignedDMixIOBlocks = 0;
    return true;
}

void MixMapBuilder::ConnectMixMap() {
    for (uint32_t i = 0; i < m.m_MasterUnique.used; ++i) {
        stMasterMixChUniqueData& u = m.m_MasterUnique.data[i];
        m.SETSFXID(u.outputID, u.pOutputs);
    }
    for (uint32_t g = 0; g < HovMixMap::kShapeGroups; ++g) {
        for (uint32_t i = 0; i < m.m_CurveGroupUsed[g]; ++i) {
            stCurveDataProc& c = m.m_CurvePool.data[m.m_CurveGroupStart[g] + i];
            c.pInputParam = m.GetQ15Ptr(c.nINPUTID);
        }
    }
    for (uint32_t i = 0; i < mScaleIds.used; ++i) m.m_ScalePool.data[i] = m.GetQ15Ptr(mScaleIds.data[i]);
    for (uint32_t i = 0; i < m.m_3DUnique.used; ++i) {
        st3DMixCtlUniqueData& u = m.m_3DUnique.data[i];
        int32_t* block = m.GetObjectPtr((u.nINPUTID & 0x00FFFFF0u & ~0x0F000000u) | (MixId::kSfxCtl << 29));
        u.pInputs = block ? block : sDummyBlock;
    }
    for (uint32_t i = 0; i < m.m_EvtUnique.used; ++i)
        m.m_EvtUnique.data[i].pTriggerPtr = m.GetQ15Ptr(m.m_EvtUnique.data[i].nTriggerID);
    for (uint32_t i = 0; i < mSubIds.used; ++i) m.m_SubInputs.data[i] = m.GetdBPtr(mSubIds.data[i]);
    for (uint32_t i = 0; i < mMasterIds.used; ++i) m.m_MasterInputs.data[i] = m.GetdBPtr(mMasterIds.data[i]);
    for (uint32_t i = 0; i < mMaster3DIds.used; ++i) {
        Mix3DCtlProc* p = m.Get3DMixCtlProc(mMaster3DIds.data[i]);
        m.m_Master3DInputs.data[i] = p ? p->pUnique : nullptr;
    }
}

// ---------------------------------------------------------------------------------------------

HovMixMap::HovMixMap(HovMixMaster* master, int32_t numStates) : m_pHovMixMaster(master), mNumStates(numStates) {}

HovMixMap::~HovMixMap() { FreeAll(); }

void HovMixMap::FreeAll() {
    // State objects and DMixIO blocks own nothing: their memory goes back with the pools.
    auto release = [](auto& pool) {
        MixerMemBase::MixFree(pool.data);
        pool = {};
    };
    release(m_StatePool);
    release(m_CurvePool);
    release(m_ScalePool);
    release(m_MixCtlShared);
    release(m_MixCtlUnique);
    release(m_MixCtlProcs);
    release(m_SubShared);
    release(m_SubUnique);
    release(m_SubProcs);
    release(m_SubInputs);
    release(m_MasterShared);
    release(m_MasterUnique);
    release(m_MasterProcs);
    release(m_MasterInputs);
    release(m_Master3DInputs);
    release(m_OutputBlocks);
    release(m_3DShared);
    release(m_3DUnique);
    release(m_3DProcs);
    release(m_EvtShared);
    release(m_EvtUnique);
    release(m_EvtProcs);
    release(m_DMixIOPtrs);
    release(m_DMixIOObjects);
    release(m_InputBlocks);
    std::memset(m_pStates, 0, sizeof(m_pStates));
    std::memset(m_CurveGroupStart, 0, sizeof(m_CurveGroupStart));
    std::memset(m_CurveGroupSize, 0, sizeof(m_CurveGroupSize));
    std::memset(m_CurveGroupUsed, 0, sizeof(m_CurveGroupUsed));
    m_pDMixIOObj = nullptr;
    m_nAssignedDMixIOBlocks = 0;
}

bool HovMixMap::InitMixMap(int32_t* data, uint32_t bytes, IDynamicMixer* owner) {
    FreeAll();
    m_Failure[0] = 0;
    if (owner) mpMixerInterface = owner;
    m_pMMHdr = reinterpret_cast<MixWord*>(data);
    m_MapBytes = data ? bytes : 0;
    std::memset(m_StateRefCount, 0, sizeof(m_StateRefCount));
    m_MapType = m_MapBytes >= 4 ? int32_t(m_pMMHdr[0]) : 0;
    m_PrevCamState = m_CurCamState = 0;
    bool ok;
    {
        MixMapBuilder builder(*this);
        ok = builder.Run();
    }
    if (!ok) {
        if (!m_Failure[0]) std::snprintf(m_Failure, sizeof(m_Failure), "not built");
        FreeAll();
    }
    return ok;
}

HovMixMapState* HovMixMap::GetState(int32_t state, int32_t instance) {
    if (state < 0 || state >= kMaxStates || !m_pStates[state]) return nullptr;
    HovMixMapState* first = m_pStates[state];
    return instance >= 0 && instance < first->m_ThisStateRefCnt ? first + instance : nullptr;
}

namespace {
// The processor at an id's position among one kind of a state instance's processors.
template <typename P>
P* ProcAt(HovMixMapState* st, uint32_t id, P* stMixStateParams::*first, int32_t HovMixMapState::*count) {
    const uint32_t pos = MixId::Position(id);
    return st && pos < uint32_t(st->*count) ? &(st->m_MixStateParams.*first)[pos] : nullptr;
}
}  // namespace

HovMixMapState* HovMixMap::StateOf(uint32_t id) { return GetState(int32_t(MixId::State(id)), int32_t(MixId::Instance(id))); }

MixCtlProc* HovMixMap::GetMixCtlProc(uint32_t id) {
    return ProcAt(StateOf(id), id, &stMixStateParams::pMixCtlProcs, &HovMixMapState::m_MixCtlsAdded);
}
SubMixChProc* HovMixMap::GetSubMixChProc(uint32_t id) {
    return ProcAt(StateOf(id), id, &stMixStateParams::pSubMixChProcs, &HovMixMapState::m_SubMixChannelsAdded);
}
MasterMixChProc* HovMixMap::GetMasterMixChProc(uint32_t id) {
    return ProcAt(StateOf(id), id, &stMixStateParams::pMasterMixChProcs, &HovMixMapState::m_MasterChannelsAdded);
}
Mix3DCtlProc* HovMixMap::Get3DMixCtlProc(uint32_t id) {
    return ProcAt(StateOf(id), id, &stMixStateParams::p3DMixCtlProc, &HovMixMapState::m_3DMixCtlsAdded);
}
EvtMixCtlProc* HovMixMap::GetEvtMixCtlProc(uint32_t id) {
    return ProcAt(StateOf(id), id, &stMixStateParams::pEvtMixCtlProc, &HovMixMapState::m_EvtMixCtlsAdded);
}

DMixIO* HovMixMap::FindDMixIO(uint32_t id) {
    const uint32_t key = id & MixId::kBlockMask;
    for (uint32_t i = 0; i < m_nAssignedDMixIOBlocks; ++i)
        if (m_pDMixIOObj[i]->GetDMixID() == key) return m_pDMixIOObj[i];
    return nullptr;
}

DMixIO* HovMixMap::AssignDMixIO(uint32_t id) {
    if (m_nAssignedDMixIOBlocks >= m_DMixIOPtrs.size) return nullptr;
    DMixIO* d = m_pDMixIOObj[m_nAssignedDMixIOBlocks++];
    d->SetDMixID(id & MixId::kBlockMask);
    return d;
}

void HovMixMap::SETSFXID(uint32_t id, int32_t* outputs) {
    if (!outputs) return;
    if (DMixIO* d = FindDMixIO(id)) {
        if (!d->GetOutputBlock()) d->SetDMixOutputPtr(outputs);
    } else if ((d = AssignDMixIO(id)) != nullptr) {
        d->SetDMixOutputPtr(outputs);
        if (mpMixerInterface) mpMixerInterface->ConnectDMixIO(d);
    }
    // The owner may have turned a block it could not place off; the channel keeps writing.
    std::memset(outputs, 0, 15 * sizeof(int32_t));
    outputs[15] = 1;
}

int32_t* HovMixMap::GetObjectPtr(uint32_t id) {
    DMixIO* d = FindDMixIO(id);
    const bool fresh = d == nullptr;
    if (fresh && (d = AssignDMixIO(id)) == nullptr) return nullptr;
    if (!d->GetInputBlock()) {
        int32_t* block = m_InputBlocks.Next(DMixIO::kWords);
        if (!block) return nullptr;
        d->SetDMixInputPtr(block);
    }
    if (fresh && mpMixerInterface) mpMixerInterface->ConnectDMixIO(d);
    return d->GetInputBlock() + MixId::Slot(id);
}

int32_t* HovMixMap::GetQ15Ptr(uint32_t id) {
    int32_t* p = nullptr;
    switch (MixId::Kind(id)) {
        case MixId::kMixCtl:
            if (MixCtlProc* c = GetMixCtlProc(id)) p = &c->pUnique->pstCurveData->Q15Output;
            break;
        case MixId::kChannel: return GetdBPtr(id);
        case MixId::kSfxObj:
        case MixId::kSfxCtl: p = GetObjectPtr(id); break;
        case MixId::k3DCtl:
            if (Mix3DCtlProc* c = Get3DMixCtlProc(id)) p = &c->pUnique->q15Rolloff;
            break;
        case MixId::kEvtCtl:
            if (EvtMixCtlProc* c = GetEvtMixCtlProc(id)) p = &c->pUnique->qoutput;
            break;
        default: break;
    }
    return p ? p : &DUMMYINPUT;
}

int32_t* HovMixMap::GetdBPtr(uint32_t id) {
    int32_t* p = nullptr;
    switch (MixId::Kind(id)) {
        case MixId::kMixCtl:
            if (MixCtlProc* c = GetMixCtlProc(id)) p = &c->pUnique->CmpdBOut;
            break;
        case MixId::kChannel:
            if (MixId::IsSubMix(id)) {
                if (SubMixChProc* c = GetSubMixChProc(id)) p = &c->pUnique->Output;
            } else if (MasterMixChProc* c = GetMasterMixChProc(id)) {
                p = &c->pUnique->Output;
            }
            break;
        case MixId::kSfxObj:
        case MixId::kSfxCtl: p = GetObjectPtr(id); break;
        case MixId::k3DCtl:
            if (Mix3DCtlProc* c = Get3DMixCtlProc(id)) p = &c->pUnique->dBRolloff;
            break;
        case MixId::kEvtCtl:
            if (EvtMixCtlProc* c = GetEvtMixCtlProc(id)) p = &c->pUnique->output;
            break;
        default: break;
    }
    return p ? p : &DUMMYINPUT;
}

HovMixMap::BuildCounts HovMixMap::GetBuildCounts() const {
    uint32_t curves = 0;
    for (uint32_t g = 0; g < kShapeGroups; ++g) curves += m_CurveGroupUsed[g];
    return {m_StatePool.used,     m_MixCtlUnique.used, curves,
            m_3DUnique.used,      m_EvtUnique.used,    m_SubUnique.used,
            m_MasterUnique.used,  m_nAssignedDMixIOBlocks, m_OutputBlocks.used / uint32_t(DMixIO::kWords)};
}

// ---------------------------------------------------------------------------------------------
// One update: the eight stages in their fixed order over flat pools.

void HovMixMap::ProcessMixMap(float seconds, int32_t camState) {
    m_PrevCamState = m_CurCamState;
    m_CurCamState = camState;
    m_msDeltaTime = seconds * 1000.0f;
    UpdateCurves();
    UpdateMixCtls();
    Update3DMixCtls();
    UpdateEvtMixCtls();
    UpdateSubChannels();
    UpdateMasterChannels();
    MixMasterChannels();
}

void HovMixMap::UpdateCurves() {
    for (uint32_t i = 0; i < m_CurvePool.used; ++i) {
        stCurveDataProc& c = m_CurvePool.data[i];
        c.Q15Output = HovMixShape::GetCurveOutput(int32_t(MixId::Shape(c.nINPUTID)), *c.pInputParam);
        c.dBOutput = HovMixShape::GetdBFromQ15(c.Q15Output);
    }
}

void HovMixMap::UpdateMixCtls() {
    for (uint32_t i = 0; i < m_MixCtlProcs.used; ++i) {
        const stMixCtlSharedData& sh = *m_MixCtlProcs.data[i].pShared;
        stMixCtlUniqueData& u = *m_MixCtlProcs.data[i].pUnique;
        const int32_t a = 32767 - MulQ15(32767 - u.pstCurveData->Q15Output, sh.nRatio);
        const int32_t d = sh.nOffset + HovMixShape::GetdBFromQ15(a);
        int32_t s = 32767;
        if (u.ppScaleRatios) {
            const uint32_t n = U(int32_t(sh.pstMixCtlParms[1])) >> 24;
            for (uint32_t k = 0; k < n; ++k) s = MulQ15(s, *u.ppScaleRatios[k]);
        }
        u.CmpdBOut = MulQ15(s, d);
    }
}

void HovMixMap::UpdateSubChannels() {
    for (uint32_t i = 0; i < m_SubProcs.used; ++i) {
        const stMixChSharedData& sh = *m_SubProcs.data[i].pShared;
        stMixChUniqueData& u = *m_SubProcs.data[i].pUnique;
        if (sh.NumInputs <= 0) continue;
        int64_t sum = 0;
        for (int32_t k = 0; k < sh.NumInputs; ++k) sum += *u.pInputs[k];
        const uint32_t limits = U(int32_t(sh.pMapParams[1]));
        const int64_t upper = (limits >> 16) & 0x7FFFu;
        const int64_t lower = int64_t(limits & 0xFFFFu) - 65536;
        if (sum > upper) sum = upper;
        if (sum < lower) sum = lower;
        u.Output = int32_t(sum);
    }
}

void HovMixMap::UpdateMasterChannels() {
    for (uint32_t i = 0; i < m_MasterProcs.used; ++i) {
        const stMasterMixChSharedData& sh = *m_MasterProcs.data[i].pShared;
        stMasterMixChUniqueData& u = *m_MasterProcs.data[i].pUnique;
        if (!(u.pOutputs[15] & 1)) {
            u.Output = kSilence;
            continue;
        }
        int64_t out = int32_t(sh.pMapParams[1]) >> 16;
        const int32_t plain = sh.NumInputs & 0xFFFF;
        for (int32_t k = 0; k < plain; ++k) {
            const int32_t v = *u.pInputs[k];
            if (v == kSilence) {
                out = kSilence;
                break;
            }
            out += v;
        }
        u.Output = Clamp(out, INT32_MIN, INT32_MAX);
    }
}

void HovMixMap::MixMasterChannels() {
    for (uint32_t i = 0; i < m_MasterProcs.used; ++i) {
        const stMasterMixChSharedData& sh = *m_MasterProcs.data[i].pShared;
        stMasterMixChUniqueData& u = *m_MasterProcs.data[i].pUnique;
        if (!sh.pPRESETS) continue;
        const uint32_t head = U(int32_t(sh.pPRESETS[0]));
        const uint32_t type = (head >> 24) & 0xFu, count = head & 0x1Fu;
        if (count == 0) continue;
        if (!(u.pOutputs[15] & 1)) {
            const uint32_t entry = U(int32_t(sh.pPRESETS[1]));
            const int32_t off = type == DMX_PRESET_PITCH ? 0 : type == DMX_PRESET_LOWPASS ? 25000 : kSilence;
            DMixIO::WriteSlot(u.pOutputs, int32_t((entry >> 26) & 0x1Fu), off);
            continue;
        }
        const int32_t num3D = sh.NumInputs >> 16;
        for (uint32_t e = 0; e < count; ++e) {
            const uint32_t entry = U(int32_t(sh.pPRESETS[1 + e]));
            const int64_t m = Low16(int32_t(entry));
            const int32_t k = int32_t((entry >> 21) & 0x1Fu);
            const st3DMixCtlUniqueData* d3 = k < num3D && u.p3DData ? u.p3DData[k] : nullptr;
            int32_t value;
            if (d3 && (entry & 0x80000000u)) {
                value = d3->azimuth;
            } else if (d3 && (type == DMX_PRESET_VOLUME || type == DMX_PRESET_LEVEL)) {
                value = HovMixShape::GetQ15FromHundredthsdB(Clamp(int64_t(u.Output) + d3->dBRolloff + m, kSilence, 0));
            } else if (d3 && type == DMX_PRESET_PITCH) {
                const int64_t v = int64_t(u.Output) + d3->DopplerCents + m;
                value = v > 2400 ? 2400 : v < -4800 ? 0 : int32_t(v);
            } else if (d3 && type != DMX_PRESET_LOWPASS) {
                value = u.Output;
            } else {
                const int64_t v = int64_t(u.Output) + m;
                switch (type) {
                    case DMX_PRESET_VOLUME:
                    case DMX_PRESET_LEVEL: value = HovMixShape::GetQ15FromHundredthsdB(Clamp(v, kSilence, 0)); break;
                    case DMX_PRESET_PITCH: value = Clamp(v, -4800, 2400); break;
                    case DMX_PRESET_LOWPASS:
                        value = int32_t(25000.0f * HovMixShape::GetPitchMultFromCents(Clamp(v, kSilence, 0)));
                        break;
                    default: value = Clamp(v, 0, 25000); break;
                }
            }
            DMixIO::WriteSlot(u.pOutputs, int32_t((entry >> 26) & 0x1Fu), value);
        }
    }
}

// ---------------------------------------------------------------------------------------------

HovMixMaster* HovMixMaster::pInstance = nullptr;

HovMixMaster::HovMixMaster(int32_t numStates) : mNumStates(numStates), m_pMixMaster(this) { pInstance = this; }

HovMixMaster::~HovMixMaster() {
    DestroyMainMainMap();
    if (pInstance == this) pInstance = nullptr;
}

void HovMixMaster::CreateMainMainMap(int32_t* data, int32_t* activeMasks) {
    (void)activeMasks;
    DestroyMainMainMap();
    m_pMixMaster = this;
    m_bMapReady = 0;
    void* mem = MixerMemBase::MixAlloc(sizeof(HovMixMap), "HovMixMap");
    m_pMainMixMap = mem ? new (mem) HovMixMap(this, mNumStates) : nullptr;
    m_pSBActiveMasks = nullptr;
    m_pMainMixMapData = data;
}

void HovMixMaster::AssignSFXCallbacks(IDynamicMixer* owner) {
    m_pOwner = owner;
    if (m_pMainMixMap) m_pMainMixMap->mpMixerInterface = owner;
}

bool HovMixMaster::InitMixMap(uint32_t bytes) {
    if (!m_pMainMixMap || !m_pMainMixMapData) return false;
    if (!m_pMainMixMap->InitMixMap(m_pMainMixMapData, bytes, m_pOwner)) return false;
    std::memcpy(m_StateRefCount, m_pMainMixMap->m_StateRefCount, sizeof(m_StateRefCount));
    m_bMapReady = 1;
    return true;
}

void HovMixMaster::ProcessMixMap(float seconds, int32_t camState) {
    if (m_bMapReady && m_pMainMixMap) m_pMainMixMap->ProcessMixMap(seconds, camState);
}

void HovMixMaster::DestroyMainMainMap() {
    if (m_pMainMixMap) {
        m_pMainMixMap->~HovMixMap();
        MixerMemBase::MixFree(m_pMainMixMap);
        m_pMainMixMap = nullptr;
    }
    m_pMainMixMapData = nullptr;
    m_bMapReady = 0;
}

}  // namespace Kestrin
