#pragma once
// The in-game HUD's contracts: a component (one kind of HUD element, shown as one UI screen), the
// listeners of the HUD's load events and the factory of the data records that bind a component to
// a group. The manager (code/fe/hud2/HUDManager2.h) owns the components and the groups; the
// records are in vykhuddata/. Main thread.

#include <cstdint>

#include "ztmath/Matrix.h"

namespace Vyk::HUD {

class IHUDData;

// A load or unload asked for while the opposite change of the component's screen is in flight.
enum eHUDRequest : int32_t {
    eHUDRequest_None = 0,
    eHUDRequest_Load = 1,
    eHUDRequest_Unload = 2,
};

enum eHUDLoadState : int32_t {
    eHUDLoadState_NotLoaded = 0,
    eHUDLoadState_Loading = 1,
    eHUDLoadState_Loaded = 2,
    eHUDLoadState_Unloading = 3,
};

enum eHUDEvent : int32_t {
    eHUDEvent_Loaded = 0,
    eHUDEvent_Unloaded = 1,
    eHUDEvent_GroupLoaded = 2,
};

// One component of a kind; the groups that hold it bind their own records to it in turn.
class IHUDComponent {
public:
    virtual ~IHUDComponent() = default;
    virtual void Show(bool show) = 0;
    virtual void Refresh() = 0;  // redraw the shown values from the bound record
    // Starts loading the screen; the component reports the end through HUDManager2::OnComponentLoaded.
    virtual void Load() = 0;
    virtual void Unload() = 0;  // reports HUDManager2::OnComponentUnloaded
    virtual bool IsPreloaded() const = 0;  // loaded at the manager's Init and kept loaded
    virtual void Update(unsigned long delta) = 0;  // delta: the front end's, which no component uses
    virtual void Render(unsigned long delta, const zt::math::fpu::Matrix44Template<float>& transform) = 0;
    virtual const char* GetName() const = 0;
    virtual IHUDData* GetData() = 0;  // the bound record; null when none (or not reported)
    virtual bool IsVisible() const = 0;
    virtual void BindData(IHUDData* data) = 0;  // null unbinds
    // Whether the front end must go on updating the component's screen.
    virtual bool ShouldDoFEUpdate() const = 0;
};

// Told of loads: the component's name for Loaded and Unloaded, the group's for GroupLoaded.
class IHUDEventListener {
public:
    virtual ~IHUDEventListener() = default;
    virtual void OnHUDEvent(eHUDEvent event, const char* name) = 0;
};

// Makes the record of a new instance from its component's name; null for a name it does not know.
class IHUDDataFactory {
public:
    virtual ~IHUDDataFactory() = default;
    virtual IHUDData* CreateHUDData(const char* componentName) = 0;
};

// The listeners of the HUD's events, told in the order they were attached. A listener attached
// while an event goes out hears from the next event on; one detached meanwhile hears no more.
class HUDEventSender {
public:
    static constexpr uint32_t kMaxListeners = 16;
    // False (nothing changed) past kMaxListeners; attaching one already attached does nothing.
    bool AttachListener(IHUDEventListener* listener);
    void DetachListener(IHUDEventListener* listener);  // its first occurrence
    void DetachAll() { mCount = 0; }
    void SendEvent(eHUDEvent event, const char* name);
    uint32_t GetListenerCount() const { return mCount; }
    bool IsAttached(const IHUDEventListener* listener) const;

private:
    IHUDEventListener* mListeners[kMaxListeners] = {};
    uint32_t mCount = 0;
};

}  // namespace Vyk::HUD
