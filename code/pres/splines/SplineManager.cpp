#include "code/pres/splines/SplineManager.h"

#include <algorithm>
#include <cmath>

#include "code/pres/sprites/SpriteManager.h"
#include "didarez/WorldPaths.h"
#include "didarez/WorldRender.h"
#include "dizov/SingletonHolder.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "scaffold/PauseMan.h"
#include "ztcore/ConsoleAddress.h"

namespace Vyk {

namespace {

constexpr uint32_t kSplineSegmentBytes = sizeof(didarez::tSplineSegment);  // 132
constexpr uint32_t kSplineHeaderBytes = sizeof(didarez::tSplineHeader);    // 32

// Is [p, p + count * stride) addressable as console memory, aligned for its record?
bool SplineRunAddressable(const void* p, uint64_t count, uint32_t stride, size_t align) {
    if (!count) return true;
    const uint64_t bytes = count * stride;
    return p && bytes <= 0xFFFFFFFFull && reinterpret_cast<uintptr_t>(p) % align == 0 &&
           zt::core::IsInConsoleMemory(p, uint32_t(bytes));
}

// A header's run must start and end on segments of its own block, the tail not before the head.
bool SplineHeaderInBlock(const didarez::tSplineHeader& h, const didarez::tSplineSegment* first, uint32_t count) {
    const auto* head = h.m_Head.Get();
    const auto* tail = h.m_Tail.Get();
    if (!head && !tail) return true;  // no segments
    if (!head || !tail || !first) return false;
    const auto base = reinterpret_cast<uintptr_t>(first);
    const uintptr_t end = base + uintptr_t(count) * kSplineSegmentBytes;
    const auto a = reinterpret_cast<uintptr_t>(head), b = reinterpret_cast<uintptr_t>(tail);
    if (a < base || b > end || b < a) return false;
    return (a - base) % kSplineSegmentBytes == 0 && (b - base) % kSplineSegmentBytes == 0;
}

void SplinePoint(const didarez::tSplineSegment& s, float u, float out[3]) {
    const float w[4] = {u * u * u, u * u, u, 1.0f};
    for (int k = 0; k < 3; ++k) {
        float v = 0;
        for (int r = 0; r < 4; ++r) {
            const didarez::tVector4& row = s.m_BasisMatrix.row[r];
            const float e = k == 0 ? float(row.x) : (k == 1 ? float(row.y) : float(row.z));
            v += w[r] * e;
        }
        out[k] = v;
    }
}

const didarez::tSplineHeader* SplineReferenceOf(const didarez::tInstance* instance) {
    const didarez::tEmbeddedData* e = instance ? instance->m_pEmbedded.get() : nullptr;
    if (!e || int32_t(e->m_iNumTypedSplines) <= 0) return nullptr;
    const didarez::tEmbeddedDataPtr* refs = e->m_pTypedSplines.get();
    if (!refs || !zt::core::IsInConsoleMemory(refs, sizeof(*refs))) return nullptr;
    const didarez::tSplineHeader* h = refs[0].TypedSplinePtr();
    return h && zt::core::IsInConsoleMemory(h, kSplineHeaderBytes) ? h : nullptr;
}

bool SplinesPaused() {
    PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get();
    return pause && pause->IsPaused(kPAUSE_FLAG_SIM);
}

}  // namespace

cSplineManager::cSplinedInstanceData::cSplinedInstanceData(didarez::tInstance* instance)
    : m_pInstance(instance), m_Attributes(0, 0) {
    const didarez::tAffine& t = instance->m_TransformMatrix;
    const didarez::tVector3* rows[4] = {&t.xAxis, &t.yAxis, &t.zAxis, &t.wAxis};
    for (int r = 0; r < 4; ++r) {
        m_mTransform[r][0] = rows[r]->x;
        m_mTransform[r][1] = rows[r]->y;
        m_mTransform[r][2] = rows[r]->z;
    }
}

cSplineManager::cSplineManager() {
    m_vSplinedInstances.reserve(kMaxSplinedInstances);
    m_vSplines.reserve(kMaxTypedSplines);
}

bool cSplineManager::SegmentsOf(const didarez::tSplineHeader& header, const didarez::tSplineSegment** first, uint32_t* count) {
    const auto* head = header.m_Head.Get();
    const auto* tail = header.m_Tail.Get();
    *first = nullptr;
    *count = 0;
    if (!head || !tail || tail <= head) return false;
    *first = head;
    *count = uint32_t((reinterpret_cast<uintptr_t>(tail) - reinterpret_cast<uintptr_t>(head)) / kSplineSegmentBytes);
    return *count != 0;
}

bool cSplineManager::AddSpline(didarez::tTypedSplineData* data) {
    if (!data) return false;
    if (m_uiTypedSplines >= kMaxTypedSplines) {
        if (!mReportedFull)
            OSReport("Splines: %u spline blocks are registered already; the block is not kept\n", kMaxTypedSplines);
        mReportedFull = true;
        return false;
    }
    const uint32_t splines = data->m_Data.m_uiNumSplines, segments = data->m_Data.m_uiNumSegments;
    const didarez::tSplineHeader* headers = data->m_Data.m_Splines.get();
    const didarez::tSplineSegment* run = data->m_Data.m_Segments.get();
    const char* why = nullptr;
    if (!SplineRunAddressable(headers, splines, kSplineHeaderBytes, alignof(didarez::tSplineHeader)))
        why = "its headers lie outside memory";
    else if (!SplineRunAddressable(run, segments, kSplineSegmentBytes, alignof(didarez::tSplineSegment)))
        why = "its segments lie outside memory";
    for (uint32_t i = 0; !why && i < splines; ++i)
        if (!SplineHeaderInBlock(headers[i], segments ? run : nullptr, segments))
            why = "a header's segments leave the block or end before they start";
    if (why) {
        OSReport("Splines: a spline block is refused: %s\n", why);
        return false;
    }
    m_vSplines.push_back(data);
    ++m_uiTypedSplines;
    AddSpriteFlocks(data);
    return true;
}

void cSplineManager::RemoveSpline(didarez::tTypedSplineData* data) {
    auto it = std::find(m_vSplines.begin(), m_vSplines.end(), data);
    if (it == m_vSplines.end()) return;
    m_vSplines.erase(it);
    --m_uiTypedSplines;
}

bool cSplineManager::GetPathBox(uint32_t k, float lo[3], float hi[3]) const {
    for (const didarez::tTypedSplineData* data : m_vSplines) {
        const uint32_t n = data->m_Data.m_uiNumSplines;
        if (k >= n) {
            k -= n;
            continue;
        }
        const didarez::tSplineSegment* first = nullptr;
        uint32_t count = 0;
        if (!SegmentsOf(data->m_Data.m_Splines.get()[k], &first, &count)) return false;
        for (int c = 0; c < 3; ++c) lo[c] = 1e30f, hi[c] = -1e30f;
        for (uint32_t i = 0; i < count; ++i) {
            const didarez::tAABB& b = first[i].m_BBox;
            const float mn[3] = {b.m_Min.x, b.m_Min.y, b.m_Min.z}, mx[3] = {b.m_Max.x, b.m_Max.y, b.m_Max.z};
            for (int c = 0; c < 3; ++c) lo[c] = std::min(lo[c], mn[c]), hi[c] = std::max(hi[c], mx[c]);
        }
        return true;
    }
    return false;
}

void cSplineManager::AddSpriteFlocks(didarez::tTypedSplineData* data) {
    const didarez::tSplineHeader* headers = data->m_Data.m_Splines.get();
    for (uint32_t i = 0; i < uint32_t(data->m_Data.m_uiNumSplines); ++i) AddSpriteFlock(SC_LEVEL, headers[i]);
}

void cSplineManager::AddSpriteFlock(int32_t category, const didarez::tSplineHeader& header) {
    const Attrib::Gen::presentation_splinepaths path(uint64_t(header.m_uiGuidLocal), 0);
    const uint64_t flockKey = path.spriteflock().GetCollectionKey();
    if (!flockKey) return;
    const Attrib::Gen::presentation_spriteflocks flock(flockKey, 0);
    if (!flock.GetCollectionPtr() || flock.disabled()) return;
    cSpriteManager* sprites = dizov::SingletonHolder<cSpriteManager>::Get();
    if (!sprites) return;
    cSpriteFlock::Parameters p;
    p.flockCollection = flockKey;
    SegmentsOf(header, &p.segments, &p.numSegments);
    sprites->AddSpriteFlock(category, p);
}

void cSplineManager::AddSpriteFlock(uint64_t flockKey) {
    mRequestedFlocks.push_back(flockKey);
    for (didarez::tTypedSplineData* data : m_vSplines) {
        const didarez::tSplineHeader* headers = data->m_Data.m_Splines.get();
        for (uint32_t i = 0; i < uint32_t(data->m_Data.m_uiNumSplines); ++i) {
            const Attrib::Gen::presentation_splinepaths path(uint64_t(headers[i].m_uiGuidLocal), 0);
            if (flockKey && path.spriteflock().GetCollectionKey() == flockKey) AddSpriteFlock(SC_CHALLENGE, headers[i]);
        }
    }
}

bool cSplineManager::IsTypedSplineInstance(const didarez::tInstance* instance) { return SplineReferenceOf(instance) != nullptr; }

bool cSplineManager::AddInstance(didarez::tInstance* instance) {
    if (!IsTypedSplineInstance(instance)) return false;
    if (m_uiSplinedInstances >= kMaxSplinedInstances) {
        if (!mReportedInstancesFull)
            OSReport("Splines: %u instances follow splines already; more stay where they are\n", kMaxSplinedInstances);
        mReportedInstancesFull = true;
        return false;
    }
    m_vSplinedInstances.emplace_back(instance);
    ++m_uiSplinedInstances;
    return true;
}

bool cSplineManager::RemoveInstance(didarez::tInstance* instance) {
    auto it = std::find_if(m_vSplinedInstances.begin(), m_vSplinedInstances.end(),
                           [instance](const cSplinedInstanceData& d) { return d.m_pInstance == instance; });
    if (it == m_vSplinedInstances.end()) return false;
    m_vSplinedInstances.erase(it);
    --m_uiSplinedInstances;
    return true;
}

void cSplineManager::GetSplinePositionAndTangent(const didarez::tSplineSegment* segments, uint32_t count, float t,
                                                 float position[3], float tangent[3]) {
    if (!segments || !count) return;
    if (!std::isfinite(t)) t = 0;
    const float x = std::clamp(t, 0.0f, 1.0f) * float(count);
    // t x n may round up to n just below t = 1: that is the end of the last segment.
    const uint32_t i = std::min(uint32_t(x), count - 1);
    const float f = x - float(i);
    float ahead[3];
    SplinePoint(segments[i], f, position);
    SplinePoint(segments[i], f + 0.01f, ahead);
    const float d[3] = {position[0] - ahead[0], position[1] - ahead[1], position[2] - ahead[2]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int k = 0; k < 3; ++k) tangent[k] = len > 0.0f && std::isfinite(len) ? d[k] / len : 0.0f;
}

void cSplineManager::Update(float dt) {
    CallTrace("cSplineManager::Update");
    ++mUpdates;
    if (SplinesPaused()) return;
    for (cSplinedInstanceData& bound : m_vSplinedInstances) {
        const didarez::tSplineHeader* ref = SplineReferenceOf(bound.m_pInstance);
        if (!ref) continue;
        const uint64_t guid = ref->m_uiGuid, local = ref->m_uiGuidLocal;
        for (didarez::tTypedSplineData* data : m_vSplines) {
            const didarez::tSplineHeader* headers = data->m_Data.m_Splines.get();
            for (uint32_t h = 0; h < uint32_t(data->m_Data.m_uiNumSplines); ++h) {
                const didarez::tSplineHeader& header = headers[h];
                if (uint64_t(header.m_uiGuid) != guid || uint64_t(header.m_uiGuidLocal) != local) continue;
                Attrib::Gen::presentation_splinepaths attributes(local, 0);
                float speed = attributes.speed();
                if (!std::isfinite(speed)) speed = 0;  // a speed that is no number stands still
                const float t = bound.m_fT + dt * speed;
                bound.m_fT = std::isfinite(t) ? t - std::floor(t) : 0.0f;
                const didarez::tSplineSegment* first = nullptr;
                uint32_t count = 0;
                SegmentsOf(header, &first, &count);
                float position[3] = {0, 0, 0}, tangent[3] = {1, 0, 0};
                GetSplinePositionAndTangent(first, count, bound.m_fT, position, tangent);
                float pivot[3] = {0, 0, 0};
                const didarez::tRModelData* model = bound.m_pInstance->m_pRModel.get();
                const didarez::tAABB& box = model ? model->m_BBox : bound.m_pInstance->m_BBox;
                pivot[0] = 0.5f * (float(box.m_Min.x) + float(box.m_Max.x));
                pivot[1] = float(box.m_Min.y);
                pivot[2] = 0.5f * (float(box.m_Min.z) + float(box.m_Max.z));
                const float x[3] = {tangent[0], tangent[1], tangent[2]};
                const float y[3] = {0, 1, 0};
                const float z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
                for (int k = 0; k < 3; ++k) {
                    bound.m_mTransform[0][k] = x[k];
                    bound.m_mTransform[1][k] = y[k];
                    bound.m_mTransform[2][k] = z[k];
                    bound.m_mTransform[3][k] = position[k] - (pivot[0] * x[k] + pivot[1] * y[k] + pivot[2] * z[k]);
                }
                bound.m_Attributes = attributes;
            }
        }
    }
}

}  // namespace Vyk
