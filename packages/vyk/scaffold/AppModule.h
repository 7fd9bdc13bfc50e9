#pragma once
// One screen-sized activity of the application (the front end, the game, a loading screen). The
// main loop loads the next module on the load thread while the current one keeps running, then
// switches to it; only the main loop calls these, on the main thread unless noted.

#include <cstddef>
#include <cstdint>

#include "dizov/MemCategoryID.h"

// The game's module types, as GetType reports them.
namespace AppModuleType {
inline constexpr int32_t kAppInit = 2;
inline constexpr int32_t kGame = 3;
inline constexpr int32_t kFrontEnd = 4;
inline constexpr int32_t kInputTest = 5;
inline constexpr int32_t kLoading = 8;
}  // namespace AppModuleType

class AppModule {
public:
    // Modules live on the game heaps: in a category with a tag when the creator names one, in the
    // default category otherwise. Every new returns null when memory is short.
    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t size, dizov::MemCategoryID category, const char* tag) noexcept;
    static void operator delete(void* block) noexcept;

    virtual ~AppModule() = default;
    virtual int32_t GetType() = 0;
    virtual void Load() {}                 // on the load thread
    virtual void Purge() {}
    virtual void GainFocus() {}
    virtual bool LoseFocus() { return true; }  // false: not now, ask again on the next pass
    // Gets the application's answer; true means the module wants Update now, false lets the
    // loop wait for the next timer tick.
    virtual bool PreUpdate(bool appReady) { return appReady; }
    virtual void Update() {}
    virtual bool Render(float) { return true; }      // the loop never calls it
    virtual bool IsThreadSafe() { return false; }    // true: updated without the application mutex
    virtual void* GetAnalyzer() { return nullptr; }  // no analysers exist on this machine
    virtual void* GetRenderAnalyzer() { return nullptr; }
    virtual void* GetLoadingAnalyzer() { return nullptr; }
};
