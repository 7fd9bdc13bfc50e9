#include "scaffold/AppModuleFactory.h"

#include <cstring>

#include "scaffold/AppMan.h"

AppModuleFactory::~AppModuleFactory() {
    for (uint32_t i = 0; i < mNumModules; ++i)
        if (mModules[i].mManaged) delete mModules[i].mModuleCreator;
}

bool AppModuleFactory::AddModule(const char* name, AppModuleCreator* creator, bool managed) {
    if (mNumModules == kMaxModules) return false;
    mModules[mNumModules++] = {name, creator, managed};
    return true;
}

const AppModuleFactory::ModuleData* AppModuleFactory::FindModule(const char* name) const {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < mNumModules; ++i)
        if (mModules[i].mName && std::strcmp(mModules[i].mName, name) == 0) return &mModules[i];
    return nullptr;
}

AppModule* AppModuleFactory::CreateModule(const char* name, void* argument) {
    const ModuleData* data = FindModule(name);
    return data && data->mModuleCreator ? data->mModuleCreator->CreateModule(argument) : nullptr;
}

const AppModuleFactory::ModuleData* AppModuleFactory::GetModule(int32_t index) const {
    return index >= 0 && uint32_t(index) < mNumModules ? &mModules[index] : nullptr;
}

AppModuleSelectorModule::~AppModuleSelectorModule() {
    if (mManaged) delete mFactory;
}

void AppModuleSelectorModule::Update() {
    if (!mIsActive || !mFactory) return;
    mSelect = false;
    mDelta = 0;
    ReadInput();
    if (mDelta != 0 || mSelect) mChanged = true;
    mCurrentItemIndex += mDelta;
    const int32_t count = int32_t(mFactory->GetNumModules());
    if (mCurrentItemIndex < 0) mCurrentItemIndex = count - 1;
    else if (mCurrentItemIndex >= count) mCurrentItemIndex = 0;
    if (!mSelect) return;
    const AppModuleFactory::ModuleData* item = mFactory->GetModule(mCurrentItemIndex);
    AppModule* module = mFactory->CreateModule(item ? item->mName : nullptr, nullptr);
    AppMan* app = AppMan::sTheAppMan;
    // The application owns its next module; one already named is not replaced.
    if (!app || app->mLoadingModule) {
        delete module;
        return;
    }
    app->mLoadingModule = module;
    mIsActive = false;
}

bool AppModuleSelectorModule::Render(float) {
    if (mIsActive && mFactory) mChanged = false;
    return true;
}
