#pragma once
// The skater manager as the library sees it when no actors exist: no skaters, the first one the
// local one, and the gesture mapping and shared animation facts the test or bench fills in.

#include "interfaces/SkaterInterfaces.h"
#include "skater/GestureTrickMapping.h"
#include "skater/SkaterAnimShared.h"

namespace skater_test {

class StandInSkaterManager : public Vyk::ISkaterManager {
public:
    uint32_t GetCount() const override { return 0; }
    Vyk::Actor* GetActor(uint32_t) override { return nullptr; }
    const Vyk::Actor* GetActor(uint32_t) const override { return nullptr; }
    const Vyk::Actor* GetLocal() const override { return nullptr; }
    const Vyk::Actor* FindByIndex(int32_t) const override { return nullptr; }
    Vyk::Actor* FindByIndex(int32_t) override { return nullptr; }
    int32_t GetLocalIndex() const override { return 0; }
    void SetLocalIndex(int32_t) override {}
    bool IsInAnOnlineGame() const override { return false; }
    Vyk::Skater::GestureTrickMapping& GetGestureTrickMapping() override { return mMapping; }
    Vyk::Skater::SkaterAnimShared& GetSkaterAnimShared() override { return mShared; }
    Vyk::Skater::GestureTrickMapping mMapping;
    Vyk::Skater::SkaterAnimShared mShared;
};

}  // namespace skater_test
