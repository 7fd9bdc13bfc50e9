#pragma once
// The camera of the movable-object mode: it circles a focus point on the ground at the tuning's
// pitch, zooms with the zoom buttons and pans with the Remote's pointer (or the Nunchuk's stick),
// and never moves the focus out of the level's painted camera area. The camera manager owns it;
// the mode's input manager steps it while the mode is open and centres it on the skater when the
// mode opens. Main thread.

#include <cstdint>

#include "ztmath/Vector.h"

namespace WorldPainter {
class LayerMan;
}

namespace Vyk {

class SkaterManager;
namespace Input {
class InputVYK;
}

namespace Camera {

class MoveableObjectCamera {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;

    struct Row {
        float x, y, z;
    };
    // The view: rows right, up, at (the view direction) and position.
    struct Transform {
        Row right{1, 0, 0}, up{0, 1, 0}, at{0, 0, 1}, position{0, 0, 0};
    };
    // The level's movableobjects_camera collection as read when the cameras start.
    struct Tuning {
        float pitch = 0.0f;  // degrees
        float zoomMin = 0.0f, zoomMax = 0.0f, zoomSpeed = 0.0f;
        float startDistance = 0.0f;
        float panSpeed = 0.0f;
        float panCurveX[8] = {}, panCurveY[8] = {};  // over |deflection|, the sign kept
    };
    // One step's controls. The Nunchuk's zoom buttons and stick count only under the Remote and
    // Nunchuk scheme.
    struct Controls {
        bool zoomIn = false, zoomOut = false, nunchukZoomIn = false, nunchukZoomOut = false;
        bool nunchukScheme = false;
        float pointerValid = 0.0f, pointerX = 0.0f, pointerY = 0.0f;
        float stickX = 0.0f, stickY = 0.0f;
    };

    static constexpr float kStickDeadZone = 0.1f;
    static constexpr int32_t kFirstOwnLevel = 6, kLastOwnLevel = 20;

    // The collection name for a level (an eBE_LEVEL): the level's own for 6 to 20, named as the
    // level's data, else "default".
    static const char* CollectionName(int32_t level);
    // The painted value inside the camera area.
    static uint64_t CameraAreaKey();

    // Reads the tuning of `level` (a missing collection reads the class's zeros) and starts at
    // its distance. Logged once per call.
    void BindTuning(int32_t level);
    void SetTuning(const Tuning& tuning);
    const Tuning& GetTuning() const { return mTuning; }
    // The skaters to centre on and the painter whose layer 0 bounds the focus; either may be null
    // (no painter: no point is inside the area, so the focus stays).
    void SetServices(SkaterManager* skaters, const WorldPainter::LayerMan* painter) {
        mSkaters = skaters, mPainter = painter;
    }

    // One step on this pad's input: the pan (while allowed), the zoom, the matrix.
    void Update(const Input::InputVYK& input, bool nunchukScheme);
    void Update(const Controls& controls);
    void SetPanningAllowed(bool allowed) { mPanningAllowed = allowed; }
    bool IsPanningAllowed() const { return mPanningAllowed; }
    // The focus on the local skater's position; without one it stays.
    void CenterCameraOnCharacter();
    // Whether the movable-object mode is open (its input manager says so when it opens or closes).
    bool GetIsActive() const { return mActive; }
    void SetActive(bool active) { mActive = active; }
    bool IsInCameraArea(float x, float z) const;

    const Transform& GetTransform() const { return mMatrix; }
    uint32_t GetUpdates() const { return mUpdates; }

    Transform mMatrix;
    Vector3 mFocusPoint{0.0f, 0.0f, 0.0f};
    float mHeading = 0.0f;  // radians; nothing turns it
    float mDistance = 0.0f;
    float mLastDPDX = 0.0f, mLastDPDY = 0.0f;  // the last valid pointer, negated
    bool mPanningAllowed = true;

private:
    void Pan(const Controls& c);
    void Zoom(const Controls& c);
    void UpdateMatrix();

    Tuning mTuning;
    SkaterManager* mSkaters = nullptr;
    const WorldPainter::LayerMan* mPainter = nullptr;
    bool mActive = false;
    uint32_t mUpdates = 0;
};

}  // namespace Camera
}  // namespace Vyk
