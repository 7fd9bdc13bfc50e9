#include "didarez/WorldPaths.h"

#include "didarez/WorldDataWalk.h"
#include "didarez/WorldRegions.h"

namespace didarez {

namespace {

// Spline sets, plain and typed: headers link their first and last segments, segments their
// header and neighbours. The instance link of a header is left as stored.
void WalkSplineSet(WorldDataWalk& w, tSplineData& d) {
    const uint32_t numSplines = d.m_uiNumSplines, numSegments = d.m_uiNumSegments;
    tSplineHeader* headers = w.Offset(d.m_Splines, numSplines, When::Always, true);
    tSplineSegment* segments = w.Offset(d.m_Segments, numSegments, When::Always, true);
    for (uint32_t i = 0; headers && i < numSplines; ++i) {
        w.LinkOne(headers[i].m_Head.m_Ptr, segments, numSegments, When::IfSet);
        w.LinkOne(headers[i].m_Tail.m_Ptr, segments, numSegments, When::IfSet);
    }
    for (uint32_t i = 0; segments && i < numSegments; ++i) {
        w.LinkOne(segments[i].m_Spline, headers, numSplines, When::IfSet);
        w.LinkOne(segments[i].m_Prev.m_Ptr, segments, numSegments, When::IfSet);
        w.LinkOne(segments[i].m_Next.m_Ptr, segments, numSegments, When::IfSet);
    }
}

void WalkCurve(WorldDataWalk& w, tRAINCurve& c) {
    w.Nested(c.m_pParameterArcLengths, &c, c.m_iNumParametricPoints, false);
}

void WalkPin(WorldDataWalk& w, tRAINPin& pin) {
    const uint32_t lanes = pin.m_uiNumLanes;
    if (w.Mode() == WalkMode::Check && !w.Require(lanes <= tRAINPin::kMaxLanes)) return;
    for (uint32_t lane = 0; lane < lanes && lane < tRAINPin::kMaxLanes; ++lane)
        w.Nested(pin.m_AvailablePassages[lane], &pin, pin.m_iNumAvailablePassages[lane], false);
}

}  // namespace

tSplineData::tSplineData() : m_uiNumSplines(0), m_uiNumSegments(0), m_Splines(nullptr), m_Segments(nullptr) {}

void tSplineData::Walk(WorldDataWalk& w, tSplineData& d) { WalkSplineSet(w, d); }
void tTypedSplineData::Walk(WorldDataWalk& w, tTypedSplineData& d) { WalkSplineSet(w, d.m_Data); }

void tWayPointData::Walk(WorldDataWalk& w, tWayPointData& d) {
    const uint32_t numGroups = d.m_uiNumWayPointGroups, numPoints = d.m_uiNumWayPoints;
    tWayPointGroup* groups = w.Offset(d.m_WayPointGroups, numGroups, When::Always, true);
    tWayPoint* points = w.Offset(d.m_WayPoints, numPoints, When::Always, true);
    w.Offset(d.m_StringList, 0, When::Always);
    for (uint32_t i = 0; groups && i < numGroups; ++i) {
        w.Link(groups[i].m_WayPoints, points, numPoints, groups[i].m_NumWayPoints, When::IfSet);
        w.Name(groups[i].m_Name, When::IfSet);
        w.Name(groups[i].m_Description, When::IfSet);
    }
    for (uint32_t i = 0; points && i < numPoints; ++i) {
        w.LinkOne(points[i].m_Group, groups, numGroups, When::IfSet);
        w.Name(points[i].m_Name, When::IfSet);
        w.Name(points[i].m_Description, When::IfSet);
    }
}

uint16_t tNavMeshData::GetNumCells() const {
    const uint32_t n = uint16_t(m_Params.m_uiSizeInEdges);
    return uint16_t(2 * n * n);
}
uint16_t tNavMeshData::GetNumEdges() const {
    const uint32_t n = uint16_t(m_Params.m_uiSizeInEdges);
    return uint16_t(3 * n * n + 2 * n);
}

void tNavMeshData::Walk(WorldDataWalk& w, tNavMeshData& d) {
    w.Offset(d.m_pPointList, 0, When::Always);  // indexed by the edges' and cells' point ids
    w.Offset(d.m_pEdgeList, d.GetNumEdges(), When::Always);
    w.Offset(d.m_pCellList, d.GetNumCells(), When::Always);
    w.Ref(d.m_pQuadTree, When::Always, {ZTOBJECTTYPE_WORLDPAINTERQUADTREEDATA});
    w.Ref(d.m_pDictionary, When::Always, {ZTOBJECTTYPE_WORLDPAINTERDICTIONARYDATA});
}

void tRAINData::Walk(WorldDataWalk& w, tRAINData& d) {
    const uint32_t numIntersections = d.m_iNumIntersections, numRoads = d.m_iNumRoads;
    w.Nested(d.m_pSuperRoads, &d, d.m_iNumSuperRoads, false);
    tRAINIntersection* intersections = w.Nested(d.m_pIntersections, &d, numIntersections, true);
    for (uint32_t i = 0; intersections && i < numIntersections; ++i) {
        tRAINIntersection& x = intersections[i];
        const uint32_t numPassages = x.m_iNumPassages;
        tRAINPassage* passages = w.Nested(x.m_pPassages, &x, numPassages, true);
        for (uint32_t p = 0; passages && p < numPassages; ++p) WalkCurve(w, passages[p].m_Curve);
        for (tRAINPin& pin : x.m_IncomingRoads) WalkPin(w, pin);
        for (tRAINPin& pin : x.m_OutgoingRoads) WalkPin(w, pin);
    }
    tRAINRoad* roads = w.Nested(d.m_pRoads, &d, numRoads, true);
    for (uint32_t i = 0; roads && i < numRoads; ++i) {
        tRAINRoad& r = roads[i];
        const uint32_t numSegments = r.m_iNumSegments;
        tRAINRoadSegment* segments = w.Nested(r.m_pSegments, &r, numSegments, true);
        for (uint32_t s = 0; segments && s < numSegments; ++s) WalkCurve(w, segments[s].m_Curve);
        WalkPin(w, r.m_OriginPin);
        WalkPin(w, r.m_DestinationPin);
    }
}

void tAIPathData::Walk(WorldDataWalk& w, tAIPathData& d) {
    const uint32_t numPaths = d.m_uiNumOfPaths;
    tAIPath* paths = w.Nested(d.m_pPaths, &d, numPaths, true);
    for (uint32_t i = 0; paths && i < numPaths; ++i) {
        tAIPath& p = paths[i];
        const uint64_t numNodes = w.Count(p.m_uiNumNodes), numGroups = w.Count(p.m_uiNumGroups);
        tAIPathNode* nodes = w.Nested(p.m_pNodes, &p, numNodes, true);
        tAIPathBranchGroup* groups = w.Nested(p.m_pBranchGroup, &p, numGroups, true);
        w.Nested(p.m_pExtra, &p, 1, false, true);
        for (uint64_t n = 0; nodes && n < numNodes; ++n) w.Nested(nodes[n].m_pExtData, &nodes[n], 1, false, true);
        for (uint64_t g = 0; groups && g < numGroups; ++g) w.Nested(groups[g].m_Branch, &groups[g], groups[g].m_iCount, false);
    }
}

DIDAREZ_WALKED_TYPE(tSplineData)
DIDAREZ_WALKED_TYPE(tTypedSplineData)
DIDAREZ_WALKED_TYPE(tWayPointData)
DIDAREZ_WALKED_TYPE(tNavMeshData)
DIDAREZ_WALKED_TYPE(tRAINData)
DIDAREZ_WALKED_TYPE(tAIPathData)

}  // namespace didarez
