#pragma once
// Up to N observers held inline. Notify works on a copy of the list, so observers added or
// removed while it runs take effect from the next notification.

#include "ztcore/Assert.h"

namespace Vyk {

template <typename Observer, int N = 10> class Observable {
    static_assert(N > 0);

public:
    virtual ~Observable() = default;

    bool Attach(Observer* observer) {  // false when full; attaching twice is one entry
        if (observer == nullptr) return false;
        for (int i = 0; i < mNumObservers; ++i) {
            if (mList[i] == observer) return true;
        }
        if (mNumObservers >= N) {
            ZT_ASSERT_MSG(mNumObservers < N, "observer list is full");
            return false;
        }
        mList[mNumObservers++] = observer;
        return true;
    }
    void Detach(Observer* observer) {
        int kept = 0;
        for (int i = 0; i < mNumObservers; ++i) {
            if (mList[i] != observer) mList[kept++] = mList[i];
        }
        mNumObservers = kept;
    }
    int GetNumObservers() const { return mNumObservers; }

    // Calls member(args...) on every observer of the list as it stood.
    template <typename... Params, typename... Args> void Notify(void (Observer::*member)(Params...), Args&&... args) {
        Observer* copy[N];
        const int count = mNumObservers;
        for (int i = 0; i < count; ++i) copy[i] = mList[i];
        for (int i = 0; i < count; ++i) (copy[i]->*member)(args...);
    }

protected:
    Observer* mList[N]{};
    int mNumObservers = 0;
};

}  // namespace Vyk
