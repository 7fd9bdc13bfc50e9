#pragma once
// World data of spatial regions: painted world layers (a quad tree whose leaves index a
// dictionary), trigger instances and named locations with their sub-locations.
#include "didarez/Didarez.h"

namespace didarez {

struct tCModelData;

struct tWorldPainterQuadTreeData {
    struct tNode {
        be<int16_t> m_Children[4];
        be<uint16_t> m_DictionaryLookup;
    };
    tVector4 m_RootNodeTestSubtractor;  // two floats in a four-float slot
    tVector4 m_RootNodeHalfWidth;
    be<uint32_t> m_uiNumNodes;
    ptr32<tNode> m_pRootNode;  // offset
    uint8_t m_Pad[8];
    DIDAREZ_ARENA_TYPE(tWorldPainterQuadTreeData, ZTOBJECTTYPE_WORLDPAINTERQUADTREEDATA);
};
static_assert(sizeof(tWorldPainterQuadTreeData) == 48 && sizeof(tWorldPainterQuadTreeData::tNode) == 10);

struct tWorldPainterDictionaryData {
    struct tEntryTable {
        ptr32<uint8_t> m_pEntry;  // offset, always
        be<uint32_t> m_iSize;
    };
    be<uint32_t> m_NumTotalEntries;
    be<uint32_t> m_NumEntryTableSlots;
    be<int32_t> m_eType;
    ptr32<tEntryTable> m_pEntryTable;
    ptr32<uint8_t> m_pEntries;
    DIDAREZ_ARENA_TYPE(tWorldPainterDictionaryData, ZTOBJECTTYPE_WORLDPAINTERDICTIONARYDATA);
};
static_assert(sizeof(tWorldPainterDictionaryData) == 20);

struct tWorldPainterLayerData {
    ptr32<tWorldPainterQuadTreeData> m_pQuadTree;      // arena
    ptr32<tWorldPainterDictionaryData> m_pDictionary;  // arena
    be<int64_t> m_iLayerTypeGuid;
    DIDAREZ_ARENA_TYPE(tWorldPainterLayerData, ZTOBJECTTYPE_WORLDPAINTERLAYERDATA);
};
static_assert(sizeof(tWorldPainterLayerData) == 16);

struct tTriggerInstance {
    tAffine m_TransformMatrix;
    tAABB m_BBox;
    tVector3 m_BasePlaneNormal;
    tVector3 m_BasePlaneLeadingEdge[2];
    tVector3 m_BasePlaneTrailingEdge[2];
    uint8_t m_Pad[4];
    be<uint64_t> m_uiGuid;
    be<uint64_t> m_uiGuidLocal;
    tAttribPair m_AttribKey;
    be<uint64_t> m_TriggerData;
    be<uint32_t> m_TriggerType;
    ptr32<tCModelData> m_pCModel;  // arena if set
    tStringPtr m_Name;             // offset
    uint8_t m_PadBuffer[12];
};
static_assert(sizeof(tTriggerInstance) == 208 && offsetof(tTriggerInstance, m_uiGuid) == 144 &&
              offsetof(tTriggerInstance, m_pCModel) == 188 && offsetof(tTriggerInstance, m_Name) == 192);

struct tTriggerInstanceData {
    be<uint32_t> m_TypeID;
    be<uint32_t> m_uiNumInstances;
    be<uint32_t> m_uiNumStrings;
    ptr32<tTriggerInstance> m_Instances;
    ptr32<const char> m_StringList;
    DIDAREZ_ARENA_TYPE(tTriggerInstanceData, ZTOBJECTTYPE_TRIGGERINSTANCEDATA);
};
static_assert(sizeof(tTriggerInstanceData) == 20);

struct tSubLocationDesc {
    tAffine m_TransformMatrix;
    tAABB m_BBox;
    tStringPtr m_Name, m_Description;  // offset if set
    uint8_t m_PadBuffer[8];
};
static_assert(sizeof(tSubLocationDesc) == 96);

struct tLocationDesc {
    tAffine m_TransformMatrix;
    tAABB m_BBox;
    be<uint32_t> m_iNumSubLocations;
    ptr32<tSubLocationDesc> m_SubLocations;  // offset if set: the first in the shared array
    tStringPtr m_Name, m_Description;        // offset if set
    be<uint64_t> m_uiGuid;
    uint8_t m_PadBuffer[8];
};
static_assert(sizeof(tLocationDesc) == 112 && offsetof(tLocationDesc, m_uiGuid) == 96);

struct tLocationDescData {
    be<uint32_t> m_uiNumLocationDescs;
    be<uint32_t> m_uiNumSubLocationDescs;
    be<uint32_t> m_uiNumStrings;
    ptr32<tLocationDesc> m_LocationDescs;
    ptr32<tSubLocationDesc> m_SubLocationDescs;
    ptr32<const char> m_StringList;
    DIDAREZ_ARENA_TYPE(tLocationDescData, ZTOBJECTTYPE_LOCATIONDESCDATA);
};
static_assert(sizeof(tLocationDescData) == 24);

}  // namespace didarez
