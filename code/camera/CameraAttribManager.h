#pragma once
// The camera's tuning from the attribute database: eighteen collections of eight classes gathered
// into one record that the game camera manager and the camera director read through a const
// pointer. The record is read again as a whole at the first update after any watched collection
// changed (live tuning); "rig_drives" is bound but not watched. A collection the vault lacks
// leaves its values as the record has them (the built-in demo tuning), so a camera without a
// vault still films.

#include <atomic>

#include "code/main/vykattribsys/AttribSys.h"
#include "duvi/GameCameraParameters.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Camera {

class CameraAttribManager : public IAttributeChangedNotifiable {
public:
    static constexpr uint32_t kWatchedKeys = 17;  // "default" five times

    CameraAttribManager();
    ~CameraAttribManager() override;
    CameraAttribManager(const CameraAttribManager&) = delete;
    CameraAttribManager& operator=(const CameraAttribManager&) = delete;

    void Init();  // binds the collections and watches their keys; marks the record to be read
    void Exit();  // stops watching
    // Reads the record when a watched collection changed; true when it did.
    bool Update();
    void ReadAttribs();
    // Any key; the monitor may call from another thread, so this only raises the flag.
    void OnAttributeChangedNotify(uint64_t) override { mChanged.store(true, std::memory_order_release); }
    void MarkChanged() { mChanged.store(true, std::memory_order_release); }

    const Duvi::GameCameraParameters* GetGameCameraParameters() const { return &mParameters; }
    Duvi::GameCameraParameters* GetGameCameraParameters() { return &mParameters; }
    uint32_t GetBoundCollections() const;  // of the eighteen, those the vault has
    uint32_t GetReads() const { return mReads; }
    static const char* GetWatchedKeyName(uint32_t i);

    static zt::math::fpu::Matrix44Template<float> GetMatrix44FromAttrib(const Attrib::Gen::Matrix44Value& m);

private:
    Duvi::GameCameraParameters mParameters;
    Attrib::Gen::camera mAttribsEditor;
    Attrib::Gen::camera mAttribsDynamics;
    Attrib::Gen::camera_droppredictor mAttribsDropPredictor;
    Attrib::Gen::camera_grinddetector mAttribsGrindDetector;
    Attrib::Gen::camera mAttribsRigConfig;
    Attrib::Gen::camera_shake mAttribsShake;
    Attrib::Gen::camera mAttribsSubjectTracker;
    Attrib::Gen::camera mAttribsRigDrives;
    Attrib::Gen::camera mAttribsRotation;
    Attrib::Gen::camera_lag_profile mAttribsPushLag;
    Attrib::Gen::camera_lag_profile mAttribsPumpLag;
    Attrib::Gen::camera_tracker mAttribsTrackerDistance;
    Attrib::Gen::camera_tracker mAttribsTrackerElevation;
    Attrib::Gen::camera_tracker mAttribsTrackerHeading;
    Attrib::Gen::camera_tracker mAttribsTrackerPan;
    Attrib::Gen::camera_tracker mAttribsTrackerTilt;
    Attrib::Gen::camera_compass mAttribsCameraCompass;
    Attrib::Gen::camera_positioner mAttribsCameraPositioner;
    std::atomic<bool> mChanged{false};
    bool mWatching = false;
    uint32_t mReads = 0;
};

}  // namespace Vyk::Camera
