#pragma once
// The free-skating HUD's small icons and the movable-object mode's own HUD: the phone icon (a
// message waits; its button opens the phone screen), the movable-object icon (shown where the
// world painter lets the player place objects), the low-battery warning and the placement mode's
// HUD. Main thread.

#include <cstdint>

#include "code/fe/hud2/HUD2.h"
#include "code/fe/hud2/OvoHUDComponent.h"
#include "ztmath/Vector.h"

class cProgressionManager;

namespace WorldPainter {
class LayerMan;
}

namespace Vyk::FE {
class FrontEndManager;
}

namespace Vyk::HUD {

// Screen "hudcellmoicon": 1 shows, 2 hides. Shown in the career while a call waits to be listened
// to, outside main challenges, cutscenes and the session-marker popup; its button then opens the
// phone screen.
class CellmoIconHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "CellmoIconHUD";
    static constexpr const char* kPhoneScreen = "fe/backpack/G11_Cellmo";

    CellmoIconHUD();
    void Show(bool visible) override;
    void Refresh() override {}
    void Update(unsigned long delta) override;
    void BindData(IHUDData* data) override { mData = data; }
    // The phone button, while the icon shows: posts the phone screen's opening on the challenge port.
    void VerifyInputs();
    bool IsIconWanted() const { return bDisplayIcon; }

private:
    IHUDData* mData = nullptr;
    bool bDisplayIcon = false;
    bool bInAChallenge = false;
};

// Screen "hudMOicon": 1 shows (and the mode's tutorial screen, type 15, once), 2 hides. Shown where
// the skater stands on ground the world painter opens to the mode: the camera layer reads
// "camera allowed", the object layer does not read "object not allowed" and names one of the four
// zones whose minimum height (the level's rendering tuning) the skater is above.
class MOIconHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "MOIconHUD";
    using Point = zt::math::fpu::Vector2Template<float>;

    static constexpr uint64_t kCameraAllowed = 0xd7bb5f13bfc1dc2bull;    // camera layer
    static constexpr uint64_t kObjectNotAllowed = 0x9624b0ae38d9b66eull;  // object layer
    struct Zone {
        uint64_t zone;       // the object layer's value
        uint64_t attribute;  // its minimum height in the level's rendering tuning
    };
    static const Zone kZones[4];
    static constexpr int32_t kTutorialType = 15;

    MOIconHUD();
    void Show(bool visible) override;
    void Refresh() override {}
    void Update(unsigned long delta) override;
    void BindData(IHUDData* data) override { mData = data; }
    // The movable-object input manager, as the mode starts and ends.
    void InMOMode(bool on) { bInMOMode = on; }
    bool GetMOMode() const { return bInMOMode; }

    // The position tests, on a world painter (null: nothing permitted).
    static bool CameraPermitted(const WorldPainter::LayerMan* layers, const Point& at);
    static bool ObjectPermitted(const WorldPainter::LayerMan* layers, const Point& at);
    // The zone the object layer names at `at`, and the skater's height above its minimum there.
    static bool SkaterPermitted(const WorldPainter::LayerMan* layers, const Point& at, float height, int32_t level);
    // The zone's minimum height in the level's tuning; false for a value that names no zone. A
    // missing collection or attribute reads 0.
    static bool ZoneMinimumHeight(uint64_t zone, int32_t level, float& height);
    // The rendering tuning collection of a level (its own from level 6 to 20, else the default).
    static uint64_t TuningCollectionKey(int32_t level);

    bool IsCameraPermitted() const { return bCameraPermited; }
    bool IsObjectPermitted() const { return bObjectPermited; }
    bool IsSkaterPermitted() const { return bSkaterPermited; }

private:
    // False without a local skater (then nothing is permitted).
    bool GetSkaterPosition(float& height);
    void VerifyCameraPosition(const WorldPainter::LayerMan* layers);
    void VerifyObjectPosition(const WorldPainter::LayerMan* layers);
    void VerifySkaterPosition(const WorldPainter::LayerMan* layers, float height);
    bool Hidden();

    bool bInMOMode = false;
    bool bCameraPermited = false;
    bool bObjectPermited = false;
    bool bSkaterPermited = false;
    IHUDData* mData = nullptr;
    Point vSkaterPos{0.0f, 0.0f};
    cProgressionManager* progressMan = nullptr;
    FE::FrontEndManager* frontEndMan = nullptr;
};

// Screen "hudlowbattery": 0 shows, 1 hides. Shown while the local player's controller is plugged
// in, reports a low battery and the front end lets the component show.
class LowBatteryHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "LowBatteryHUD";

    LowBatteryHUD();
    void Show(bool visible) override;
    void Refresh() override {}
    void Update(unsigned long delta) override;
    void BindData(IHUDData* data) override { mData = data; }

private:
    IHUDData* mData = nullptr;
};

// Screen "MOMacroManagement", the placement mode's HUD: 1 shown, 0 hidden (on every call), 2 when
// the mode's HUD is minimised. Its own flag never changes; the mode's input manager shows and
// hides its instance.
class MOMacroManagement : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "MOMacroManagement";

    MOMacroManagement();
    void Show(bool visible) override;
    void Refresh() override;
    void Update(unsigned long) override {}
    void BindData(IHUDData* data) override { mData = data; }
    IHUDData* GetData() override { return mData; }

private:
    IHUDData* mData = nullptr;
};

}  // namespace Vyk::HUD
