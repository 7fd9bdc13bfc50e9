#include "code/wii/challenge/ProgressionManager.h"

#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<cProgressionManager>::sName = "Vyk::TheProgressionManager";

void cProgressionManager::LoadBinaryData() {
    Vyk::CallTrace("cProgressionManager::LoadBinaryData");
    mLoaded = true;
}

void cProgressionManager::InitHandlers() { Vyk::CallTrace("cProgressionManager::InitHandlers"); }
void cProgressionManager::ShowCurrentObjective() {
    Vyk::CallTrace("cProgressionManager::ShowCurrentObjective");
    ++mObjectivesShown;
}
void cProgressionManager::UpdateOpenChallenges() { Vyk::CallTrace("cProgressionManager::UpdateOpenChallenges"); }
