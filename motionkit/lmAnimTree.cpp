#include "motionkit/lmAnimTree.h"

namespace lm {

void lmAnimTree::persist(RuRode::archive& ar) {
    ar.persist("tree", tree);
    ar.persist("timeLine", timeLine);
    ar.persist("classificationAccuracy", classificationAccuracy);
    ar.persist("classNames", classNames);
    ar.persist("confThresholds", confThresholds);
}

void lmAnimGraphNode::persist(RuRode::archive& ar) {
    ar.persist("contained", contained);
    ar.persist("parents", parents);
    ar.persist("myIndex", myIndex);
    ar.persist("isFirstTimeLeaf", isFirstTimeLeaf);
}

}  // namespace lm
