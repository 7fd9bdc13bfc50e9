#pragma once
// The Gaussian classifier's process-wide scratch objects, built on the kit heap at first use and
// freed when the kit closes. They make the operations that use them non-reentrant; a Dev build
// asserts when one is taken while already in use.

#include <cassert>
#include <cstdint>

#include "motionkit/cleanupObject.h"
#include "motionkit/motion.h"
#include "motionkit/motionClassifier.h"
#include "motionkit/persistContainers.h"

namespace lm {

// Marks one scratch object in use for a scope.
class scratchUse {
public:
    explicit scratchUse(bool& busy) : mBusy(busy) {
        assert(!mBusy && "Gaussian classifier scratch entered twice");
        mBusy = true;
    }
    ~scratchUse() { mBusy = false; }
    scratchUse(const scratchUse&) = delete;
    scratchUse& operator=(const scratchUse&) = delete;

private:
    bool& mBusy;
};

namespace scratch {

template <class T> T& lazily(T*& holder) {
    static RuRode::cleanupPointer<T> entry(holder);
    entry.ref();
    if (!holder) holder = RuRode::kitNew<T>();
    return *holder;
}

inline RuRode::consolePersistList<motion*>* tmpItemTypesListPtr = nullptr;  // calcGaussianScores
inline motionClassifier::moveMaskList* tmpMaskPtr = nullptr;                 // tuneTest
inline RuRode::consolePersistList<float>* tmpScoressPtr = nullptr;           // tuneTest
inline RuRode::consolePersistList<int16_t>* tmpClassIDsPtr = nullptr;        // persist
inline motionData* tmpGRawPtr = nullptr;                                      // addUserArray
inline RuRode::consolePersistList<int32_t>* tmpProc2RawMapPtr = nullptr;     // addUserArray

inline bool itemTypesBusy = false;
inline bool tuneTestBusy = false;
inline bool classIDsBusy = false;
inline bool userArrayBusy = false;

inline RuRode::consolePersistList<motion*>& itemTypes() { return lazily(tmpItemTypesListPtr); }
inline motionClassifier::moveMaskList& mask() { return lazily(tmpMaskPtr); }
inline RuRode::consolePersistList<float>& scores() { return lazily(tmpScoressPtr); }
inline RuRode::consolePersistList<int16_t>& classIDs() { return lazily(tmpClassIDsPtr); }
inline motionData& raw() { return lazily(tmpGRawPtr); }
inline RuRode::consolePersistList<int32_t>& proc2RawMap() { return lazily(tmpProc2RawMapPtr); }

}  // namespace scratch
}  // namespace lm
