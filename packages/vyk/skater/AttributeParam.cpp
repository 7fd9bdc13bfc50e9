#include "skater/AttributeParam.h"

#include <cstring>

#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

const char* AttributeParam::SourceAttribute(const char* from) {
    if (from && std::strcmp(from, "intent") == 0) return "intent";
    if (from && std::strcmp(from, "lastAnim") == 0) return "attribute";
    return "filteredIntent";
}

AttributeParam AttributeParam::FromAttributes(const StateGraph::IAttributeMap& attributes) {
    AttributeParam p;
    const char* from = attributes.GetString("from", "");
    if (std::strcmp(from, "intent") == 0) {
        p.mType = FROM_INTENT;
        p.mIntent = attributes.GetString("intent", "");
        p.mNormalize = attributes.GetBool("normalize", false);
    } else if (std::strcmp(from, "lastAnim") == 0) {
        p.mType = FROM_LAST_ANIM;
        p.mAttribute = attributes.GetString("attribute", "");
    } else {
        p.mType = FROM_FILTERED_INTENT;
        p.mIntent = attributes.GetString("filteredIntent", "");
        p.mNormalize = attributes.GetBool("normalize", false);
    }
    if (const char* rename = attributes.GetString("rename")) p.mRename = rename;
    return p;
}

}  // namespace Vyk::Behaviours
