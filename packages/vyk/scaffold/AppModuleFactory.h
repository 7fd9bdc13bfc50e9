#pragma once
// Choosing a module from a list by name: a factory of named module creators and a module that
// walks the list with some input and makes the chosen module the application's next. The game
// itself constructs neither; they serve tools built on the framework.

#include <array>
#include <cstdint>

#include "scaffold/AppModule.h"

class AppModuleCreator {
public:
    virtual ~AppModuleCreator() = default;
    virtual AppModule* CreateModule(void* argument) = 0;  // null when it cannot
};

class AppModuleFactory {
public:
    static constexpr uint32_t kMaxModules = 16;

    struct ModuleData {
        const char* mName;
        AppModuleCreator* mModuleCreator;
        bool mManaged;  // the factory deletes the creator
    };

    AppModuleFactory() = default;
    ~AppModuleFactory();  // deletes the creators of managed records
    AppModuleFactory(const AppModuleFactory&) = delete;
    AppModuleFactory& operator=(const AppModuleFactory&) = delete;

    bool AddModule(const char* name, AppModuleCreator* creator, bool managed);  // false when full
    const ModuleData* FindModule(const char* name) const;  // the first record of that name; null for none
    AppModule* CreateModule(const char* name, void* argument);  // null when no record matches
    uint32_t GetNumModules() const { return mNumModules; }
    const ModuleData* GetModule(int32_t index) const;  // null out of range

private:
    std::array<ModuleData, kMaxModules> mModules{};
    uint32_t mNumModules = 0;
};

class AppModuleSelectorModule : public AppModule {
public:
    AppModuleSelectorModule(AppModuleFactory* factory, bool managed) : mFactory(factory), mManaged(managed) {}
    ~AppModuleSelectorModule() override;  // deletes the factory when managed

    void GainFocus() override { mIsActive = true; }
    bool LoseFocus() override { return true; }
    // While active: reads the input, moves through the list (wrapping at both ends) and, on a
    // selection, names the current item's module (null when it has none) as the application's next,
    // unless one is already pending.
    void Update() override;
    bool Render(float milliseconds) override;  // clears mChanged while active

    // Sets mDelta (items to move) and mSelect for this update.
    virtual void ReadInput() = 0;

    bool mSelect = false;
    int32_t mDelta = 0;
    AppModuleFactory* mFactory = nullptr;
    bool mManaged = false;
    bool mIsActive = false;
    bool mChanged = false;
    int32_t mCurrentItemIndex = 0;
};
