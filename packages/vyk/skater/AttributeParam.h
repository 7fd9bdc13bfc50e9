#pragma once
// Where one animation attribute takes its value from when an animation starts: the previous
// animation's attribute, a motion-graph intent, or a filtered intent; filled from a "param"
// element of the graph file.

#include <cstdint>

#include "ztcore/FastString.h"

namespace StateGraph {
class IAttributeMap;
}

namespace Vyk::Behaviours {

enum AttributeParamType : int32_t {
    FROM_LAST_ANIM = 0,
    FROM_INTENT = 1,
    FROM_FILTERED_INTENT = 2,
};

struct AttributeParam {
    AttributeParamType mType = FROM_INTENT;
    Util::FastString<36> mIntent;
    Util::FastString<30> mAttribute;
    Util::FastString<30> mRename;  // empty: the value keeps its own name
    bool mNormalize = false;

    // "from" = "intent" reads "intent" and "normalize"; "lastAnim" reads "attribute"; any other
    // value (or none) reads "filteredIntent" and "normalize". "rename" applies to all three.
    static AttributeParam FromAttributes(const StateGraph::IAttributeMap& attributes);
    // The attribute that names the source for a "from" value (null for none): without it the
    // parameter sets nothing.
    static const char* SourceAttribute(const char* from);
};

}  // namespace Vyk::Behaviours
