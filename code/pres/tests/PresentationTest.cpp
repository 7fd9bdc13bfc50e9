#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "code/camera/CameraManager.h"
#include "code/pres/PresentationImpl.h"
#include "code/pres/restoreables/PresRestoreables.h"
#include "code/sim/provideables/AudioProvideable.h"
#include "code/sim/provideables/CameraProvideable.h"
#include "code/sim/provideables/RecordWriter.h"
#include "code/sim/provideables/SkaterProvideable.h"
#include "code/pres/restoreables/SkaterRestoreable.h"
#include "didarez/WorldRender.h"

namespace {

using Vyk::CameraRestoreable;
using DataSystem::IRestoreable;

// Slot bytes kept 8-byte aligned, as the frame store hands them out.
struct Slot {
    explicit Slot(uint32_t size) : words((size + 7) / 8), size(size) {}
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
    IRestoreable::FrameRestoreData Data() { return {Bytes(), size}; }
    std::vector<uint64_t> words;
    uint32_t size;
};

Slot CameraSlot(float x, float fov, bool hardCut, float yaw = 0.0f) {
    Vyk::CameraCore::CameraFrame f;
    f.mMatrix.xAxis = {std::cos(yaw), 0, -std::sin(yaw)};
    f.mMatrix.zAxis = {std::sin(yaw), 0, std::cos(yaw)};
    f.mMatrix.wAxis = {x, 1, -8};
    f.mFOV = fov;
    f.mHardCut = hardCut;
    Slot s(Vyk::CameraProvideable::kCapacity);
    uint8_t bytes[Vyk::CameraProvideable::kCapacity];
    Vyk::CameraProvideable::WriteFrame(f, bytes);
    std::memcpy(s.Bytes(), bytes, sizeof bytes);
    return s;
}

IRestoreable::RestoreData Two(Slot& now, Slot& before) {
    IRestoreable::RestoreData d;
    d.mRestoreDataContainer[0] = now.Data();
    d.mRestoreDataContainer[1] = before.Data();
    d.mNumRestoreData = 2;
    d.mRestoreDataRate = 1.0f;
    return d;
}

TEST(CameraRestoreable, BlendsFromTheOlderFrameToThePresentedOne) {
    Slot now = CameraSlot(4, 70, true, 1.5707963f), before = CameraSlot(0, 50, false);
    const struct {
        float t, x, fov, yawSin;
    } cases[] = {{0.0f, 0.0f, 50.0f, 0.0f}, {1.0f, 4.0f, 70.0f, 1.0f}, {0.5f, 2.0f, 60.0f, 0.7071068f}};
    for (const auto& c : cases) {
        CameraRestoreable camera;
        camera.Restore(Two(now, before), c.t);
        EXPECT_NEAR(camera.GetCameraFrame().mMatrix.wAxis.x, c.x, 1e-5f) << c.t;
        EXPECT_NEAR(camera.GetFOV(), c.fov, 1e-4f) << c.t;
        EXPECT_NEAR(camera.GetCameraFrame().mMatrix.zAxis.x, c.yawSin, 1e-4f) << "a 90 degree swing, t " << c.t;
        EXPECT_TRUE(camera.GetCameraFrame().mHardCut) << "the cut is the presented frame's";
    }
}

TEST(CameraRestoreable, TheCameraTrackDrivesTheMatrixAndItsFieldOfViewOnlyWhenSet) {
    Slot now = CameraSlot(4, 70, false), before = CameraSlot(4, 70, false);
    CameraRestoreable camera;
    camera.mRAZIroruzActive = true;
    camera.mVAZMatrix.wAxis = {9, 9, 9};
    camera.Restore(Two(now, before), 1.0f);
    EXPECT_FLOAT_EQ(camera.GetCameraMatrix().wAxis.x, 9.0f);
    EXPECT_FLOAT_EQ(camera.GetCameraFrame().mMatrix.wAxis.x, 4.0f) << "the frame is still the recorded one";
    EXPECT_FLOAT_EQ(camera.GetFOV(), 70.0f) << "no track field of view: the frame's";
    camera.mICEFOV = 30.0f;
    EXPECT_FLOAT_EQ(camera.GetFOV(), 30.0f);
}

// The view comes from the camera track, else from the simulation's movable-object camera while
// its mode is open, else from the debug camera while it is on; the restored frame stays the
// recorded one throughout.
TEST(CameraRestoreable, TheMovableObjectAndDebugCamerasDriveTheViewWhileOn) {
    Slot now = CameraSlot(4, 70, false), before = CameraSlot(4, 70, false);
    Vyk::CameraManager* debug = dizov::SingletonHolder<Vyk::CameraManager>::Create(dizov::kMemCategory_System);
    ASSERT_NE(debug, nullptr);
    {
        Vyk::Camera::CameraManager cameras;
        cameras.Init();
        ASSERT_EQ(debug->GetGameCameras(), &cameras);
        cameras.GetDebugCamera()->mMatrix.wAxis = Vyk::Camera::DebugCamera::Vector3(20.0f, 1.5f, -4.0f);
        cameras.GetMoveableObjectCamera()->mMatrix.position = {-6.0f, 14.0f, 2.0f};
        const struct {
            bool track;
            int32_t debugMode;
            bool movableObjectMode;
            float viewX;
        } rows[] = {
            {false, 0, false, 4.0f},   // the recorded frame
            {false, 1, false, 20.0f},  // the debug camera in either of its modes
            {false, 2, false, 20.0f},
            {false, 0, true, -6.0f},   // the movable-object camera
            {false, 1, true, -6.0f},   // it comes before the debug camera
            {true, 1, true, 9.0f},     // a camera track before both
        };
        for (const auto& row : rows) {
            CameraRestoreable camera;
            camera.mRAZIroruzActive = row.track;
            camera.mVAZMatrix.wAxis = {9, 9, 9};
            debug->SetDebugCameraMode(row.debugMode);
            cameras.GetMoveableObjectCamera()->SetActive(row.movableObjectMode);
            camera.Restore(Two(now, before), 1.0f);
            EXPECT_FLOAT_EQ(camera.GetViewMatrix().wAxis.x, row.viewX)
                << "track " << row.track << ", debug mode " << row.debugMode << ", movable objects " << row.movableObjectMode;
            EXPECT_FLOAT_EQ(camera.GetCameraFrame().mMatrix.wAxis.x, 4.0f) << "the frame is still the recorded one";
        }
        cameras.GetMoveableObjectCamera()->SetActive(false);
        debug->SetDebugCameraMode(0);
    }
    dizov::SingletonHolder<Vyk::CameraManager>::Destroy();
}

TEST(CameraRestoreable, AShortOrMissingBlockKeepsTheLastCamera) {
    Slot now = CameraSlot(4, 70, false), before = CameraSlot(0, 50, false);
    CameraRestoreable camera;
    camera.Restore(Two(now, before), 1.0f);
    Slot tiny(12);
    IRestoreable::RestoreData bad;
    bad.mRestoreDataContainer[0] = tiny.Data();
    bad.mNumRestoreData = 1;
    camera.Restore(bad, 1.0f);
    camera.Restore(IRestoreable::RestoreData{}, 1.0f);
    EXPECT_FLOAT_EQ(camera.GetCameraFrame().mMatrix.wAxis.x, 4.0f);
    EXPECT_EQ(camera.GetRestores(), 1u);
}

TEST(AudioRestoreable, OnlyTheWheelPositionsBlend) {
    Slot now(Vyk::AudioRestoreable::kGlobalSize + Vyk::AudioRestoreable::kSkaterSize), before(now.size);
    std::memset(now.Bytes(), 0x11, now.size);
    std::memset(before.Bytes(), 0x22, before.size);
    Vyk::RecordWriter wn(now.Bytes() + 8), wb(before.Bytes() + 8);
    for (uint32_t i = 0; i < 12; ++i) wn.F32(160 + 4 * i, 10.0f), wb.F32(160 + 4 * i, 2.0f);
    IRestoreable::RestoreData d = Two(now, before);
    d.mRestoreDataRate = -2.0f;
    d.mIsRewinding = 1;
    for (float t : {0.0f, 0.25f, 1.0f}) {
        Vyk::AudioRestoreable audio;
        audio.Restore(d, t);
        ASSERT_EQ(audio.mCount, 1u);
        EXPECT_FLOAT_EQ(audio.mGameSpeed, 2.0f);
        EXPECT_TRUE(audio.mIsRewinding);
        uint32_t bits = 0;
        for (int k = 0; k < 4; ++k) bits = bits << 8 | audio.mInterpolatedSkater[0][160 + 4 * 7 + k];
        float wheel;
        std::memcpy(&wheel, &bits, 4);
        EXPECT_FLOAT_EQ(wheel, 2.0f + 8.0f * t);
        EXPECT_EQ(audio.mInterpolatedSkater[0][0], 0x11) << "every other field is the presented frame's";
        EXPECT_EQ(audio.mInterpolatedSkater[0][431], 0x11);
    }
}

TEST(MovableObjectRestoreable, RecordsStartAtEightByteBoundariesAndACountTooBigStopsAtTheBlock) {
    const struct {
        uint32_t count, room;  // recorded count, records the block has room for
        uint32_t expected;
    } cases[] = {{0, 0, 0}, {2, 2, 2}, {5, 2, 2}, {100, 40, 32}};
    for (const auto& c : cases) {
        Slot s(8 + c.room * 56 + 4);
        std::memset(s.Bytes(), 0, s.size);
        Vyk::RecordWriter w(s.Bytes());
        w.U32(0, c.count);
        for (uint32_t i = 0; i < c.room; ++i) {
            w.U32(8 + 56 * i, 0);
            w.U32(12 + 56 * i, 100 + i);
            w.F32(8 + 56 * i + 8 + 36, float(i));  // translation x
        }
        IRestoreable::RestoreData d;
        d.mRestoreDataContainer[0] = s.Data();
        d.mNumRestoreData = 1;
        Vyk::MovableObjectRestoreable objects(nullptr);
        objects.Restore(d, 1.0f);
        ASSERT_EQ(objects.GetNumObjects(), c.expected) << c.count;
        if (c.expected > 1) {
            EXPECT_EQ(objects.GetMovableObject(1).mGUID, 101u);
            EXPECT_FLOAT_EQ(objects.GetMovableObject(1).mTransform.wAxis.x, 1.0f);
        }
    }
}

TEST(PresentationRestoreable, KeepsTheLastGoodRecordAndItsRate) {
    Vyk::PresentationRestoreable pres;
    EXPECT_FLOAT_EQ(pres.GetCurrentUpdateRate(), 1.0f / 60.0f);
    Vyk::SimData sim;
    sim.mTick = 7;
    sim.mLastKnownSimRate = 1.0f / 30.0f;
    Slot s(Vyk::SimData::kBlockSize);
    uint8_t bytes[Vyk::SimData::kBlockSize];
    sim.ToBytes(bytes);
    std::memcpy(s.Bytes(), bytes, sizeof bytes);
    IRestoreable::RestoreData d;
    d.mRestoreDataContainer[0] = s.Data();
    pres.Restore(d, 1.0f);
    EXPECT_EQ(pres.mLastSimData.mTick, 7u);
    EXPECT_FLOAT_EQ(pres.GetCurrentUpdateRate(), 1.0f / 30.0f);
    Slot shorter(10);
    d.mRestoreDataContainer[0] = shorter.Data();
    pres.Restore(d, 1.0f);
    EXPECT_EQ(pres.mLastSimData.mTick, 7u);
}

Slot SkaterSlot(float x, float yaw, uint32_t opacity, bool teleported, float speed) {
    Vyk::SkaterProvideable::Record r;
    r.rootQuat = {0.0f, std::sin(yaw / 2), 0.0f, std::cos(yaw / 2)};
    r.rootPos = {x, 0.0f, 2.0f};
    r.localHips.wAxis = {0.0f, 1.0f, 0.0f};
    r.opacity = opacity;
    r.wasTeleported = teleported;
    r.boardSpeed = speed;
    r.playerIndex = 2;
    Slot s(Vyk::SkaterProvideable::kSkaterDataSize);
    uint8_t bytes[Vyk::SkaterProvideable::kSkaterDataSize];
    Vyk::SkaterProvideable::WriteSkaterData(r, bytes);
    std::memcpy(s.Bytes(), bytes, sizeof bytes);
    return s;
}

TEST(SkaterRestoreable, RootOpacityAndSpeedBlendUnlessTeleportedAndRewindingRunsBackwards) {
    const float kQuarter = 1.5707963f;
    const struct {
        const char* what;
        bool teleported, rewinding;
        float t, x, yawSin;
        uint32_t opacity;
        float speed;
    } cases[] = {
        {"t 0: the older record", false, false, 0.0f, 0.0f, 0.0f, 255, 2.0f},
        {"t 1: the newer record", false, false, 1.0f, 4.0f, 1.0f, 0, 6.0f},
        {"halfway: opacity 127, a 45 degree turn", false, false, 0.5f, 2.0f, 0.7071068f, 127, 4.0f},
        {"teleported: the newer record alone", true, false, 0.25f, 4.0f, 1.0f, 0, 6.0f},
        {"rewinding at 0.25 as forward at 0.75", false, true, 0.25f, 3.0f, 0.9238795f, 63, 5.0f},
    };
    for (const auto& c : cases) {
        Slot now = SkaterSlot(4, kQuarter, 0, c.teleported, 6), before = SkaterSlot(0, 0, 255, false, 2);
        IRestoreable::RestoreData d = Two(now, before);
        if (c.rewinding) {
            d.mRestoreDataContainer[0] = before.Data();
            d.mRestoreDataContainer[1] = now.Data();
            d.mIsRewinding = 1;
        }
        Vyk::SkaterRestoreable skater;
        skater.Restore(d, c.t);
        const auto& p = skater.GetInterpolatedData(0);
        EXPECT_NEAR(p.root.wAxis.x, c.x, 1e-5f) << c.what;
        EXPECT_NEAR(p.root.zAxis.x, c.yawSin, 1e-5f) << c.what;
        EXPECT_EQ(p.opacity, c.opacity) << c.what;
        EXPECT_NEAR(p.boardSpeed, c.speed, 1e-5f) << c.what;
        EXPECT_EQ(p.wasteleported, c.teleported) << c.what;
        EXPECT_NEAR(skater.GetHipsPos(0).y, 1.0f, 1e-5f) << c.what;
        EXPECT_EQ(skater.GetIndexFromPlayerIndex(2), 0);
        EXPECT_EQ(skater.GetIndexFromPlayerIndex(0), -1);
    }
}

TEST(SkaterRestoreable, AShortOrBrokenRecordIsNotRestored) {
    Slot good = SkaterSlot(4, 0, 255, false, 1), shortSlot(100);
    Vyk::SkaterRestoreable skater;
    IRestoreable::RestoreData d;
    d.mRestoreDataContainer[0] = shortSlot.Data();
    d.mNumRestoreData = 1;
    skater.Restore(d, 1.0f);
    EXPECT_FALSE(skater.HasRestored());
    Vyk::RecordWriter(good.Bytes()).F32(112, std::numeric_limits<float>::quiet_NaN());
    d.mRestoreDataContainer[0] = good.Data();
    skater.Restore(d, 1.0f);
    EXPECT_FALSE(skater.HasRestored());
}

using Impl = Vyk::Presentation::Implementation;

TEST(WorldInstances, OnlyBoxesNearTheHipsReceiveTheSkatersShadow) {
    didarez::tAABB box;
    box.m_Min = {-1, -1, -1, 0};
    box.m_Max = {1, 1, 1, 0};  // half diagonal sqrt(3)
    const float reach = std::sqrt(3.0f) + 2.5f;
    EXPECT_TRUE(Impl::NearHips(box, {0, 0, 0}));
    EXPECT_TRUE(Impl::NearHips(box, {reach - 0.01f, 0, 0}));
    EXPECT_FALSE(Impl::NearHips(box, {reach + 0.01f, 0, 0}));
}

TEST(WorldInstances, SortKeysClampDepthOutsideTheClipRange) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float z;
        int32_t key;
    } cases[] = {{0.5f, int32_t(0xC0000000u)}, {-0.5f, 0x40000000}, {1.0f, int32_t(0x80000000u)},
                 {7.0f, int32_t(0x80000000u)}, {-9.0f, int32_t(0x80000000u)}, {nan, int32_t(0x80000000u)}};
    for (const auto& c : cases) {
        didarez::tAABB box;
        box.m_Min = {0, 0, c.z, 0};
        box.m_Max = {0, 0, c.z, 0};
        EXPECT_EQ(Impl::SortKey(box, identity), c.key) << c.z;
    }
}

TEST(WorldInstances, WhatWasAddedIsRemovedWithOrWithoutAModel) {
    Impl pres(nullptr, nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
    didarez::tInstance a{}, b{};
    pres.AddInstance(&a);
    pres.AddInstance(&b);
    pres.AddInstance(nullptr);
    EXPECT_EQ(pres.GetInstanceCount(), 2u);
    pres.RemoveInstance(&b);  // no model
    EXPECT_EQ(pres.GetInstanceCount(), 1u);
    pres.RemoveInstance(&b);  // not listed any more: nothing
    EXPECT_EQ(pres.GetInstanceCount(), 1u);
    pres.RemoveInstance(&a);
    EXPECT_EQ(pres.GetInstanceCount(), 0u);
}

TEST(WorldInstances, AnArenaCountedTwiceIsWithdrawnOnlyByTheSecondRelease) {
    Impl pres(nullptr, nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
    const assman::cAssetID id(uint64_t(0x4C01));
    EXPECT_TRUE(pres.mAssetRefCounter->AddAsset(id));
    EXPECT_FALSE(pres.mAssetRefCounter->AddAsset(id));
    EXPECT_FALSE(pres.mAssetRefCounter->RemAsset(id));
    EXPECT_TRUE(pres.mAssetRefCounter->RemAsset(id));
    // A release of an arena never counted changes nothing.
    pres.ReceiveDRegArenaMsg(cMsgAssetPresDRegArena(id));
    EXPECT_TRUE(pres.mAssetRefCounter->AddAsset(id));
}

}  // namespace
