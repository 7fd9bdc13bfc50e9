#include "didarez/WorldRegions.h"

#include "didarez/WorldDataWalk.h"
#include "didarez/WorldRender.h"

namespace didarez {

void tWorldPainterLayerData::Walk(WorldDataWalk& w, tWorldPainterLayerData& d) {
    w.Ref(d.m_pQuadTree, When::Always, {ZTOBJECTTYPE_WORLDPAINTERQUADTREEDATA});
    w.Ref(d.m_pDictionary, When::Always, {ZTOBJECTTYPE_WORLDPAINTERDICTIONARYDATA});
}

void tWorldPainterQuadTreeData::Walk(WorldDataWalk& w, tWorldPainterQuadTreeData& d) {
    w.Offset(d.m_pRootNode, d.m_uiNumNodes, When::Always);
}

void tWorldPainterDictionaryData::Walk(WorldDataWalk& w, tWorldPainterDictionaryData& d) {
    const uint32_t slots = d.m_NumEntryTableSlots;
    tEntryTable* table = w.Offset(d.m_pEntryTable, slots, When::Always, true);
    w.Offset(d.m_pEntries, 0, When::Always);
    for (uint32_t i = 0; table && i < slots; ++i) w.Offset(table[i].m_pEntry, table[i].m_iSize, When::Always);
}

void tTriggerInstanceData::Walk(WorldDataWalk& w, tTriggerInstanceData& d) {
    const uint32_t n = d.m_uiNumInstances;
    tTriggerInstance* instances = w.Offset(d.m_Instances, n, When::Always, true);
    w.Offset(d.m_StringList, 0, When::Always);
    for (uint32_t i = 0; instances && i < n; ++i) {
        w.Ref(instances[i].m_pCModel, When::IfSet, {ZTOBJECTTYPE_COLLISIONMODELDATA});
        w.Name(instances[i].m_Name, When::Always);
    }
}

void tLocationDescData::Walk(WorldDataWalk& w, tLocationDescData& d) {
    const uint32_t numLocations = d.m_uiNumLocationDescs, numSubs = d.m_uiNumSubLocationDescs;
    tLocationDesc* locations = w.Offset(d.m_LocationDescs, numLocations, When::Always, true);
    tSubLocationDesc* subs = w.Offset(d.m_SubLocationDescs, numSubs, When::Always, true);
    w.Offset(d.m_StringList, 0, When::Always);
    for (uint32_t i = 0; locations && i < numLocations; ++i) {
        w.Link(locations[i].m_SubLocations, subs, numSubs, locations[i].m_iNumSubLocations, When::IfSet);
        w.Name(locations[i].m_Name, When::IfSet);
        w.Name(locations[i].m_Description, When::IfSet);
    }
    for (uint32_t i = 0; subs && i < numSubs; ++i) {
        w.Name(subs[i].m_Name, When::IfSet);
        w.Name(subs[i].m_Description, When::IfSet);
    }
}

DIDAREZ_WALKED_TYPE(tWorldPainterLayerData)
DIDAREZ_WALKED_TYPE(tWorldPainterQuadTreeData)
DIDAREZ_WALKED_TYPE(tWorldPainterDictionaryData)
DIDAREZ_WALKED_TYPE(tTriggerInstanceData)
DIDAREZ_WALKED_TYPE(tLocationDescData)

}  // namespace didarez
