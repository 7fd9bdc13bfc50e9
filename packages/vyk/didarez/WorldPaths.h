#pragma once
// World data of curves and routes: spline sets, way points, the navigation mesh, the road
// network of ambient traffic and recorded AI paths.
#include "didarez/Didarez.h"

namespace didarez {

struct tInstance;
struct tSplineSegment;
struct tWorldPainterQuadTreeData;
struct tWorldPainterDictionaryData;

struct tInstancePtr {
    ptr32<tInstance> m_Ptr;
    tInstance* Get() const { return m_Ptr.get(); }
    uint32_t Stored() const { return m_Ptr.address(); }
};
static_assert(sizeof(tInstancePtr) == 4);

struct tSplineSegmentPtr {
    ptr32<tSplineSegment> m_Ptr;
    tSplineSegment* Get() const { return m_Ptr.get(); }
};
static_assert(sizeof(tSplineSegmentPtr) == 4);

struct tSplineHeader {
    be<uint64_t> m_uiGuid;
    be<uint64_t> m_uiGuidLocal;
    tInstancePtr m_Instance;  // left as stored
    tSplineSegmentPtr m_Head;  // offset if set
    tSplineSegmentPtr m_Tail;  // offset if set
    be<uint32_t> m_Pad;
};
static_assert(sizeof(tSplineHeader) == 32 && offsetof(tSplineHeader, m_Instance) == 16);

struct tSplineSegment {
    tMatrix44 m_BasisMatrix;
    tVector4 m_Inverse;
    tAABB m_BBox;
    be<float> m_fLength;
    be<float> m_fDistance;
    ptr32<tSplineHeader> m_Spline;  // offset if set
    tSplineSegmentPtr m_Prev;       // offset if set
    tSplineSegmentPtr m_Next;       // offset if set
};
static_assert(sizeof(tSplineSegment) == 132 && offsetof(tSplineSegment, m_Spline) == 120);

struct tSplineData {
    be<uint32_t> m_uiNumSplines;
    be<uint32_t> m_uiNumSegments;
    ptr32<tSplineHeader> m_Splines;
    ptr32<tSplineSegment> m_Segments;
    tSplineData();  // all zero
    DIDAREZ_ARENA_TYPE(tSplineData, ZTOBJECTTYPE_SPLINEDATA);
};
static_assert(sizeof(tSplineData) == 16);

struct tTypedSplineData {
    be<uint32_t> m_TypeID;
    tSplineData m_Data;
    DIDAREZ_ARENA_TYPE(tTypedSplineData, ZTOBJECTTYPE_TYPEDSPLINEDATA);
};
static_assert(sizeof(tTypedSplineData) == 20);

struct tWayPoint;
struct tWayPointGroup {
    tVector4 m_Centroid;
    tAABB m_BBox;
    be<uint64_t> m_uiGuid;
    be<uint64_t> m_uiGuidLocal;
    tAttribPair m_AttribKey;
    be<uint32_t> m_NumWayPoints;
    ptr32<tWayPoint> m_WayPoints;      // offset if set: the group's first way point
    tStringPtr m_Name, m_Description;  // offset if set
};
static_assert(sizeof(tWayPointGroup) == 96 && offsetof(tWayPointGroup, m_WayPoints) == 84);

struct tWayPoint {
    tVector4 m_Position;
    tVector4 m_Orientation;
    be<uint32_t> m_ID;
    ptr32<tWayPointGroup> m_Group;     // offset if set
    tStringPtr m_Name, m_Description;  // offset if set
};
static_assert(sizeof(tWayPoint) == 48);

struct tWayPointData {
    be<uint32_t> m_uiNumWayPointGroups;
    be<uint32_t> m_uiNumWayPoints;
    be<uint32_t> m_uiNumStrings;
    ptr32<tWayPointGroup> m_WayPointGroups;
    ptr32<tWayPoint> m_WayPoints;
    ptr32<const char> m_StringList;
    DIDAREZ_ARENA_TYPE(tWayPointData, ZTOBJECTTYPE_WAYPOINTDATA);
};
static_assert(sizeof(tWayPointData) == 24 && offsetof(tWayPointData, m_WayPoints) == 16);

namespace NavMesh {
struct tEdge {
    be<uint16_t> m_uiPointID[2];
    be<uint16_t> m_uiCellID[2];
    tVector3 m_Normal;
    tVector3 m_Direction;
    be<float> m_Magnitude;
};
static_assert(sizeof(tEdge) == 36);
struct tCellData {
    be<float> m_fCost;
};
struct tCell {
    be<uint16_t> m_uiPointID[3];
    be<uint16_t> m_uiEdgeID[3];
    be<uint16_t> m_uiNeighborID[3];
    uint8_t m_Pad[2];
    tVector3 m_Centroid;
    tCellData m_Data;
};
static_assert(sizeof(tCell) == 36 && offsetof(tCell, m_Centroid) == 20 && offsetof(tCell, m_Data) == 32);
// Stored in the target's order already: nothing to swap.
inline void EndianSwapList(void*, uint32_t) {}
}  // namespace NavMesh

struct tNavMeshData {
    struct Parameters {
        be<uint32_t> m_uiSizeInEdges;  // n
    };
    be<int32_t> m_iQuadTreeDepth;
    be<float> m_fSizeInMeters;
    tVector3 m_Location;
    Parameters m_Params;
    ptr32<tVector3> m_pPointList;
    ptr32<NavMesh::tEdge> m_pEdgeList;
    ptr32<NavMesh::tCell> m_pCellList;
    ptr32<tWorldPainterQuadTreeData> m_pQuadTree;    // arena
    ptr32<tWorldPainterDictionaryData> m_pDictionary;  // arena

    // Two triangles per grid square; both from n's low 16 bits, truncated to 16 bits.
    uint16_t GetNumCells() const;
    uint16_t GetNumEdges() const;
    DIDAREZ_ARENA_TYPE(tNavMeshData, ZTOBJECTTYPE_NAVMESHDATA);
};
static_assert(sizeof(tNavMeshData) == 44 && offsetof(tNavMeshData, m_pPointList) == 24);

// ---- Roads (nested offsets throughout) ----

enum eRAINItemType : uint32_t { RIT_INTERSECTION = 0, RIT_ROAD = 1, RIT_NUMRITS = 2 };

struct tRAINVector3 {  // three floats and a spare
    be<float> x, y, z, pad;
};
static_assert(sizeof(tRAINVector3) == 16);

struct tRAINPin {
    static constexpr uint32_t kMaxLanes = 4;
    be<uint64_t> m_ItemID;
    be<uint32_t> m_ItemType;
    be<uint32_t> m_ItemPinIndex;
    be<uint32_t> m_uiNumLanes;
    be<uint32_t> m_iNumAvailablePassages[kMaxLanes];
    ptr32<be<int32_t>> m_AvailablePassages[kMaxLanes];  // nested from the pin; first m_uiNumLanes
    uint8_t m_Pad[4];
};
static_assert(sizeof(tRAINPin) == 56 && offsetof(tRAINPin, m_AvailablePassages) == 36);

struct tRAINCurve {
    tMatrix44 m_CurveMat;
    be<float> m_fLength;
    be<uint32_t> m_iNumParametricPoints;
    ptr32<be<float>> m_pParameterArcLengths;  // nested from the curve
    uint8_t m_Pad[4];
};
static_assert(sizeof(tRAINCurve) == 80);

struct tRAINPassage {
    tRAINCurve m_Curve;
    be<float> m_fMaxPassageSpeed;
    be<uint32_t> m_iOriginPinIndex;
    be<uint32_t> m_iOriginLane;
    be<uint32_t> m_iDestPinIndex;
    be<uint32_t> m_iDestLane;
    uint8_t m_Pad[12];
};
static_assert(sizeof(tRAINPassage) == 112);

struct tRAINIntersection {
    tRAINVector3 m_InnerVertices[4];
    tRAINVector3 m_OuterVertices[4];
    tRAINPin m_IncomingRoads[4];
    tRAINPin m_OutgoingRoads[4];
    be<float> m_fSpeedLimit;
    be<uint32_t> m_bLightControlled;
    be<uint64_t> m_NameID;
    ptr32<tRAINPassage> m_pPassages;  // nested from the intersection
    be<uint32_t> m_iNumPassages;
    uint8_t m_Pad[8];
};
static_assert(sizeof(tRAINIntersection) == 608 && offsetof(tRAINIntersection, m_IncomingRoads) == 128 &&
              offsetof(tRAINIntersection, m_OutgoingRoads) == 352 && offsetof(tRAINIntersection, m_pPassages) == 592);

struct tRAINRoadSegment {
    tRAINCurve m_Curve;
    tRAINVector3 m_Vertices[4];
    tRAINVector3 m_Tangents[4];
    be<float> m_fAggregateLength;
    uint8_t m_Pad[12];
};
static_assert(sizeof(tRAINRoadSegment) == 224);

struct tRAINRoad {
    be<uint64_t> m_NameID;
    tRAINPin m_OriginPin;
    tRAINPin m_DestinationPin;
    be<uint32_t> m_iNumSegments;
    ptr32<tRAINRoadSegment> m_pSegments;  // nested from the road
    be<float> m_fSpeedLimit;
    be<uint32_t> m_iNumLanes;
    be<float> m_fWidth;
    be<float> m_fLength;
    be<float> m_fAggregateLength;
    be<uint32_t> m_iStartSegment;
    be<uint64_t> m_SuperRoadID;
};
static_assert(sizeof(tRAINRoad) == 160 && offsetof(tRAINRoad, m_pSegments) == 124 && offsetof(tRAINRoad, m_SuperRoadID) == 152);

struct tRAINSuperRoad {
    be<uint64_t> m_NameID;
    be<uint64_t> m_DestinationIntersectionID;
    be<uint32_t> m_DestinationPinIndex;
    uint8_t m_Pad0[4];
    be<uint64_t> m_OriginIntersectionID;
    be<uint32_t> m_OriginPinIndex;
    be<float> m_fLength;
    be<float> m_fWidth;
    be<float> m_fParkingLaneWidth;
    be<float> m_fSpeedLimit;
    be<uint32_t> m_uiNumLanes;
    be<uint32_t> m_uiFlags;
    uint8_t m_Pad1[4];
};
static_assert(sizeof(tRAINSuperRoad) == 64 && offsetof(tRAINSuperRoad, m_uiFlags) == 56);

struct tRAINData {
    tAABB m_BBox;
    be<uint32_t> m_iNumIntersections;
    be<uint32_t> m_iNumRoads;
    be<uint32_t> m_iNumSuperRoads;
    ptr32<tRAINIntersection> m_pIntersections;  // nested from the data
    ptr32<tRAINRoad> m_pRoads;
    ptr32<tRAINSuperRoad> m_pSuperRoads;
    DIDAREZ_ARENA_TYPE(tRAINData, ZTOBJECTTYPE_RAINDATA);
};
static_assert(sizeof(tRAINData) == 56 && offsetof(tRAINData, m_pIntersections) == 44);

// ---- AI paths (nested offsets throughout) ----

enum eAIPathType : uint32_t { ePathTypeInvalid = 0, ePathTypeTrick = 1, ePathTypeRace = 2, ePathTypeAmbient = 3, ePathTypeMax = 4 };

struct tAIPathNodeExtData {
    tVector3 m_TrajectoryStartPos, m_TrajectoryStartVel, m_TrajectoryGravity, m_TrajectoryOffset;
    be<int16_t> m_fTrickMetricPlayerYaw;
    be<int16_t> m_fTrickMetricPlayerPitch;
    be<int16_t> m_iTrickIndex;
    uint8_t m_iTrickType;
    uint8_t m_bHasValidTrajectory;
};
static_assert(sizeof(tAIPathNodeExtData) == 56);

struct tAIPathNode {
    tVector3 m_Position;
    tVector3 m_Direction;
    uint8_t m_BoardOrientation[4];
    uint8_t m_SkaterOrientation[4];
    ptr32<tAIPathNodeExtData> m_pExtData;  // nested from the node, or null
    uint8_t m_uiFramesSinceLastNode;
    uint8_t m_uiNodeWidth;
    uint8_t m_uiEventType;
    uint8_t m_i8Flags;
};
static_assert(sizeof(tAIPathNode) == 40 && offsetof(tAIPathNode, m_pExtData) == 32);

struct tAIPathBranch {
    uint8_t m_PathID[16];
    be<int32_t> m_NodeIx;
    be<float> m_fRatio;
};
static_assert(sizeof(tAIPathBranch) == 24);

struct tAIPathBranchGroup {
    ptr32<tAIPathBranch> m_Branch;  // nested from the group
    be<uint32_t> m_iCount;
    be<int32_t> m_iSourceNode;
};
static_assert(sizeof(tAIPathBranchGroup) == 12);

struct tAIPath {
    uint8_t m_ID[16];
    ptr32<tAIPathNode> m_pNodes;  // nested from the path
    be<int32_t> m_uiNumNodes;
    be<uint32_t> m_PathType;
    tAABB m_BBox;
    ptr32<tAIPathNodeExtData> m_pExtra;         // nested from the path
    ptr32<tAIPathBranchGroup> m_pBranchGroup;   // nested from the path
    be<int32_t> m_uiNumGroups;
};
static_assert(sizeof(tAIPath) == 72 && offsetof(tAIPath, m_BBox) == 28 && offsetof(tAIPath, m_pExtra) == 60);

struct tAIPathData {
    be<uint32_t> m_uiNumOfPaths;
    ptr32<tAIPath> m_pPaths;  // nested from the data
    DIDAREZ_ARENA_TYPE(tAIPathData, ZTOBJECTTYPE_AIPATHDATA);
};
static_assert(sizeof(tAIPathData) == 8);

}  // namespace didarez
