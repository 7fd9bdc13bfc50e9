#include <algorithm>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "scaffold/AppStubs.h"
#include "scaffold/BigFileMan.h"
#include "scaffold/DebugGraphSignal.h"

template <> const char* dizov::SingletonHolder<Vyk::Debug::DebugOverlay>::sName = "Vyk::Debug::TheDebugOverlay";

namespace Vyk {

BigFileMan::BigFileMan() {
    mDeviceCreated = dizov::BigFile::Create(dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_BigFile));
}

}  // namespace Vyk

namespace Vyk::util {

namespace {
int Samples(int width, int scaleX) { return scaleX > 0 ? width / scaleX : 0; }
}  // namespace

DebugGraphSignal::DebugGraphSignal(int x, int y, int width, int height, int scaleX)
    : DebugGraphXY(x, y, Samples(width, scaleX) * scaleX, height, Samples(width, scaleX)),
      mScaleX(scaleX),
      mNumSamples(Samples(width, scaleX)) {}

void DebugGraphSignal::Update(float value) {
    if (mPoints && mMaxPoints > 0) {
        int shifted = std::min(mNumPoints, mMaxPoints - 1) + 1;
        for (int i = shifted - 1; i >= 0; --i) mPoints[i].X -= mScaleX;
    }
    AddPoint(1.0f, std::clamp(1.0f - value, 0.0f, 1.0f));
}

}  // namespace Vyk::util
