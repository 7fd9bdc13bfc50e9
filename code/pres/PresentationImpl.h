#pragma once
// The presentation's working parts behind its facade: the layered renderer it fills each frame,
// the restoreables the frame store restores recorded frames into, the clock that picks the frame,
// the message registrations and the world instances the arenas registered.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assman/AssetRefCounter.h"
#include "code/pres/Presentation.h"
#include "code/pres/VIInstances.h"
#include "code/pres/particle/ParticleControllers.h"
#include "code/pres/restoreables/PresRestoreables.h"
#include "code/pres/restoreables/SkaterRestoreable.h"
#include "code/pres/skinning/SkinMesh.h"
#include "dataman/TimeController.h"
#include "ztcore/Resource.h"
#include "vykrender/render/deferred/DeferredMan.h"

class cGameAssetManager;
namespace assman {
class cAssetType;
}
namespace didarez {
struct tAABB;
struct tDMO;
struct tInstance;
struct tRModelData;
}
namespace renderengine {
class Palette;
class Texture;
class VertexBuffer;
}
namespace Vyk::Challenge {
class cVisualIndicatorManager;
struct cLocationItem;
struct cTriggerItem;
}
namespace Character {
class CharacterEntity;
}
namespace Attrib::Gen {
struct Vector4Value;
class rendering_lighting;
class rendering_misc;
class rendering_postfx;
}

namespace Vyk {

class PVSCullingSystem;

// Material channels are told apart by the first four characters of their input's name.
inline bool InputBegins(const char* input, const char* prefix) { return input && std::strncmp(input, prefix, 4) == 0; }
// A tuning colour or vector as the renderer takes it.
Render::Vector4 TuningColour(const Attrib::Gen::Vector4Value& v);
// A registry asset named "<name><suffix>" of the type; null when absent or the name is too long.
void* VINamedAsset(cGameAssetManager* assets, const char* name, const char* suffix, assman::cAssetType type);

class Presentation::Implementation {
public:
    static constexpr uint32_t kInstanceCapacity = 200;  // the instance list's fixed part

    Implementation(DataSystem::DataMan* dataMan, Zadivo::PlaybackDataManager* playback, float period,
                   ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres,
                   ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim, ExternalDebugDraw* debugDraw);
    ~Implementation();
    Implementation(const Implementation&) = delete;
    Implementation& operator=(const Implementation&) = delete;

    void Stage1(float dt);
    void Stage2();
    void Movie(float dt);
    // A new input was sampled since the last frame: the scene manager hears of it.
    static void CheckInput(bool newInput);
    void UpdateAudio(float dt);  // the game sound's frame
    // The world passes' visibility sets; null when they could not be made.
    PVSCullingSystem* m_PVSCullingSystem = nullptr;
    // Whether the second stage hands the layers to the renderer: not while the game waits for its
    // intro cutscene or the skater's teleport, nor in a replay without the replay editor (the
    // layers are filled all the same).
    static bool DrawsLayers(bool waitForIntroNIS, bool waitForSkaterTeleport, int32_t gameMode, bool replayEditorLoaded);
    void SetReplayEditorLoaded(bool loaded) { m_bReplayEditorLoaded = loaded; }
    bool m_bReplayEditorLoaded = false;
    void GainFocus();

    // Arena registration (the presentation queue's asset messages).
    void ReceiveRegArenaMsg(const cMsgAssetPresRegArena& m);
    void ReceiveDRegArenaMsg(const cMsgAssetPresDRegArena& m);
    void ReceiveCollectionMsg(const cMsgAssetPresCollection& m);
    void ReceiveCallbackMsg(const cMsgAssetPresCallback& m);
    void ReceiveOutOfBounds(const cMsgOutOfBoundsEffect&) { m_bIsOutOfBounds = true; }
    void ReceiveOutOfBoundsOver(const cMsgOutOfBoundsEffectOver&) { m_bIsOutOfBounds = false; }
    void ReceiveNISEnterReplay(const cMsgNISEnterReplay&) {
        m_fWipeoutDirection = -1.0f;
        m_fWipeoutAmount = 0.0f;
        m_fVignetteAmount = 1.0f;
    }
    void ReceiveTriggerPhotoFX(const cMsgTriggerPhotoFX& m) {
        m_bEndGamePhoto = m.fEndgamePhoto;
        m_bTakePhoto = true;
        m_bInPhotoSelect = false;
    }
    void ReceiveNISPhotoSelect(const cMsgNISPhotoSelect&) { m_bInPhotoSelect = true; }
    void RegArena(assman::cAssetID id, void* arena);
    void DRegArena(assman::cAssetID id, void* arena);

    // World instances.
    void AddInstance(didarez::tInstance* instance);
    void RemoveInstance(didarez::tInstance* instance);
    uint32_t GetInstanceCount() const { return m_uiInstances; }
    // Files a packet per visible mesh of the registered instances; returns the packets filed.
    uint32_t RenderEnvironmentInstances();

    // Movable objects (DMOInstances.cpp): the registered objects, each drawn at its restored
    // transform with the shadow of the ground kind the world painter gives at its position.
    static constexpr uint32_t kDMOCapacity = 32;
    struct DMOInstance {
        didarez::tInstance* pInstance = nullptr;  // the object's model
        float transform[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        uint64_t wpRegion = 0;  // 0 until known
    };
    struct DMOEntry {
        const didarez::tDMO* key = nullptr;  // null: a free entry
        DMOInstance value;
    };
    struct RegionShadow {
        renderengine::Texture* texture;
        float light[3];
        Render::Deferred::tFloat2 min, max;
        float height;
    };
    void AddDMOInstance(const didarez::tDMO* dmo);
    void RemoveDMOInstance(const didarez::tDMO* dmo);
    DMOEntry* FindDMO(const didarez::tDMO* dmo);
    DMOEntry* InsertDMO(const didarez::tDMO* dmo);  // null (reported once) when all entries are taken
    uint32_t GetDMOCount() const { return m_uiDMOInstances; }
    // A restored transform replaces the stored one (and the region is looked up again) only when
    // some element differs by more than 1/65536.
    static bool TransformMoved(const float a[4][3], const float b[4][3]);
    // The shadow set-up of a world-painter region value: one of the four ground kinds, or white.
    RegionShadow RegionShadowOf(uint64_t region) const;
    uint32_t RenderDMOInstances();  // the packets filed
    uint32_t RenderSplinedInstances();  // the packets filed
    template <typename Note>
    void NoteSpritesAndSplines(const Note& note);
    bool mReportedFirstSplined = false;
    uint32_t RenderDMOInstance(const didarez::tInstance* instance, const float transform[4][3], uint64_t region, bool selected,
                               bool rollOver, bool teleportMode, bool validTeleportPosition, bool useDefaultTexture);
    DMOEntry m_vDMOInstances[kDMOCapacity];
    uint32_t m_uiDMOInstances = 0;
    bool mReportedDMOFull = false;
    bool mReportedFirstDMO = false;
    // The blended packets' depth key of a box seen through the row-vector view-projection `vp`.
    // Whether a shadow-receiving box is near enough to the local skater's hips for the shadow.
    static bool NearHips(const didarez::tAABB& box, const SkaterRestoreable::Vec3& hips);
    static int32_t SortKey(const didarez::tAABB& box, const float vp[16]);
    static void GameViewProjection(float vp[16]);  // the game camera's, row vectors
    // Overwrites the name of each mesh's material with its 4-character technique tag, once.
    static void TagTechniques(didarez::tRModelData* model);
    // A world or movable-object packet's common part: the mesh's buffers, layout and draw.
    static void FillMeshCommon(Render::Deferred::CommonPacketComponent& packet, const didarez::tRMeshData& mesh);

    void SetTimeController(DataSystem::ITimeController* clock) { mTimeController.reset(clock); }
    // Puts `clock` in place and hands back the one it held (the caller's to keep or delete).
    DataSystem::ITimeController* SwapTimeController(DataSystem::ITimeController* clock) {
        DataSystem::ITimeController* held = mTimeController.release();
        mTimeController.reset(clock);
        return held;
    }
    DataSystem::ITimeController* GetTimeController() const { return mTimeController.get(); }
    DataSystem::ITimeController* CreateRealTimeController() const;

    Render::Deferred::DeferredMan mDeferredMan;
    PresentationRestoreable* mPresRestoreable = nullptr;
    CameraRestoreable* mCameraRestoreable = nullptr;
    SkaterRestoreable* mSkaterRestoreable = nullptr;
    DebugRenderingRestoreable* mDebugRenderRestoreable = nullptr;
    AudioRestoreable* mAudioRestoreable = nullptr;
    MovableObjectRestoreable* mMovableObjectRestoreable = nullptr;
    DataSystem::DataMan* mDataMan = nullptr;
    Zadivo::PlaybackDataManager* mPlaybackDataMan = nullptr;
    float mNormalSimulationUpdateRate = 0.0f;
    std::unique_ptr<DataSystem::ITimeController> mTimeController;
    float mSimulationUpdateRate = 0.0f;
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* mSimBroadcaster = nullptr;
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* mPresBroadcaster = nullptr;
    HHANDLER mHandles[13] = {};
    std::unique_ptr<assman::cAssetRefCounter<4096, 2048>> mAssetRefCounter;
    std::vector<didarez::tInstance*> m_vInstances;
    uint32_t m_uiInstances = 0;
    renderengine::Texture* m_pShadowMaskTexture = nullptr;
    renderengine::Texture* m_pCubeTex[7] = {};  // the renderer keeps this array between frames
    ExternalDebugDraw* mExternalDebugDraw = nullptr;
    bool m_bIsOutOfBounds = false;
    bool m_bTakePhoto = false, m_bEndGamePhoto = false, m_bInPhotoSelect = false;
    float m_fWipeoutAmount = 0.0f, m_fWipeoutDirection = 1.0f, m_fVignetteAmount = 0.0f;

    // Post effects and photo capture (PostFX.cpp): the frame's post-effect packet from the level's
    // tuning, and the time-driven amounts the packet and the overlays use.
    void RenderPostFX(float dt);
    void UpdatePostFXEvents(float dt);
    void ReceiveFreezeFrameDetected(const cMsgFreezeFrameDetected&) { m_bTakePhoto = true; }
    // The packet's wipe-out strength: 255 only for exactly 1.
    static uint8_t WipeoutByte(float amount);
    // The photo effect's values `t` seconds after an ordinary capture; false once it is over.
    struct PhotoLook {
        float flashAlpha, photoAlpha, angle;
        bool grab;  // the picture is grabbed into the photo texture this frame
    };
    static bool OrdinaryPhoto(float t, PhotoLook& look);
    // One step of a 0 ... 1 blink: the amount bounces between the ends, turning the direction.
    static void Blink(float& amount, float& direction, float step);
    // The photo texture, made on the first capture like the renderer's half-size grab; false (and
    // reported once) when it cannot be had.
    bool MakePhotoTexture();
    renderengine::Texture* m_pVignetteTexture = nullptr;
    renderengine::Texture* m_pDepthOfFieldDepthRemapTexture = nullptr;
    renderengine::Texture* m_pStylizedColorizedDepthRemapTexture = nullptr;
    renderengine::Texture* m_pWipeoutNoiseTexture = nullptr;
    renderengine::Texture* m_pPhotoBGTexture = nullptr;
    renderengine::Palette* m_pPhotoBGPalette = nullptr;
    renderengine::Texture* m_pPhotoTexture = nullptr;
    zt::Resource m_PhotoTextureResource;
    uint32_t m_uiCurrentPixelDataSize = 0;
    bool mPhotoTextureFailed = false;
    float m_fPhotoCurrentTime = 0.71f;  // no photo shows before the first capture
    renderengine::Texture* m_pBatteryTexture = nullptr;
    renderengine::Texture* m_pWaitTexture = nullptr;
    renderengine::Palette* m_pWaitPalette = nullptr;
    float m_fOutOfBatteriesAmount = 0.0f, m_fOutOfBatteriesBlinkDirection = 1.0f;
    float m_fWaitIconAngle = 0.0f;  // turns, kept within one
    float m_fWaitIconAlpha = 0.0f;
    uint32_t mPostFXPackets = 0;  // packets filed so far

    // The overlays (Overlays.cpp): the game-flow fades, the theatre screen and the end-game fades
    // filed as packets in the first stage; the battery warning, the wait icon and the immediate
    // pass drawn in the second.
    enum eEndGameFadeTransitionType : int32_t {
        eEndGameNoFade = 0,
        eEndGameFadeColorToWhite = 1,
        eEndGameFadeColorToBlack = 2,
        eEndGameFadeWhiteToBlack = 3
    };
    void ReceiveTransitionStartMsg(const cMsgPresentationTransitionStart& m);
    void ReceiveTransitionCompleteMsg(const cMsgPresentationTransitionComplete&) {}
    void ReceiveEndgameFadeMsg(const cMsgStartEndgameFadeMsg& m);
    void RenderTransition(float dt);
    void RenderTheaterScreen(float dt);
    void RenderEndgameFade(float dt);
    void RenderOutOfBatteries();
    void RenderWaitIcon();
    void RenderImmediateMode();
    static void RenderBrightnessQuad();
    // A fade's speed from its tuned duration: a duration that is not above 0, or not finite, fades
    // in one frame.
    static float FadeScale(float seconds);
    // The wait icon's angle in radians: one of 16 positions a turn.
    static float WaitIconStepAngle(float turns);
    // The loading text's dots for the frame counter: each shows for 15 frames.
    static const char* LoadingDots(int32_t count);
    // A localised label as UTF-8, cut to `size` characters with the terminator; empty without
    // language packs.
    static void LocalisedLabel(const char* label, char* out, uint32_t size);
    float m_fFadeToBlackScaling = 0.0f, m_fFadeToColorScaling = 0.0f;
    Render::Vector4 m_vTransitionColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_bSentFadeToBlackComplete = false;
    float m_fTheaterDelta = 0.0f;
    bool m_bDoEndgameFade = false;
    eEndGameFadeTransitionType m_eEndGameFadeTransitionType = eEndGameNoFade;
    float m_fEndgameFadeTransition = 0.0f;
    float m_fEndgameFadeWhiteToBlackTransition = 1.0f;
    Render::Vector4 m_vEndgameFadeColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_bSentEndgameTransitionComplete = false, m_bSentEndgameFadeWhiteToBlackTransitionComplete = false;
    renderengine::Texture* m_pRecTexture = nullptr;
    bool mWaitForNoFade = false;  // the fly-through title waits for the picture to fade in
    int32_t mLoadingCount = 0;    // frames the loading text showed, for its dots
    bool mLoadingShown = false;   // the loading text showed this frame
    uint32_t mTransitionPackets = 0, mTheaterPackets = 0, mEndgamePackets = 0;  // filed so far
    bool mBatteryShown = false;   // the battery warning was drawn this frame
    bool mReportedBattery = false, mReportedWaitIcon = false, mReportedTitle = false;
    bool mFocused = false;
    uint32_t mPacketsFiled = 0;  // packets of the last environment pass
    // The frame's screen boxes for the note sink (Presentation::SetFrameNoteSink).
    void NoteFrame();
    static inline Presentation::FrameNoteFunction sFrameNote = nullptr;
    static inline void* sFrameNoteContext = nullptr;
    std::string mFrameNote;
    bool mReportedFull = false;
    bool mReportedFirstWorld = false;
    uint32_t mPVSCulled = 0;  // meshes the visibility sets culled in the last environment pass

    // The skater.
    static constexpr uint32_t kDeferredCapacity = 32;
    static constexpr uint32_t kSkaterBones = 128;
    struct DeferredSkaterPartSkinning {
        const didarez::tRMeshData* m_pMesh;
        uint32_t m_i, m_j;  // part, mesh
    };
    // The recipe when the skater can be drawn this frame (loaded, not stopped, restored, with
    // parts); its entity is made on first use.
    Character::CharacterEntity* DrawableSkater();
    const Render::Skinning::Affine* SkaterBones(uint32_t& count);
    void SkinSkaterInstance();
    void SkinDeferredSkaterParts();
    // Whether a part is skinned in the first stage: the smaller half of the parts (3 parts: part 0,
    // then 1 and 2 in the second), and every part once the queue is full.
    static bool SkinsInFirstStage(uint32_t part, uint32_t parts, uint32_t queued) {
        return part < parts / 2 || queued >= kDeferredCapacity;
    }
    uint32_t RenderSkaterInstance();  // the packets filed
    // The skater's opacity this frame: in a cutscene the cutscene manager's skater alpha (a scene
    // may hide the skater or fade it), otherwise the restored one. Truncated, not rounded.
    static float CutsceneOrRestoredAlpha(bool inCutscene, float cutsceneAlpha, uint32_t restored);
    float SkaterAlphaNow() const;
    // The entity's read copy of a skater mesh and the mesh's texture-coordinate stream; false when
    // either is missing or the mesh is not indexed.
    bool SkinnedSources(uint32_t part, uint32_t mesh, const didarez::tRMeshData* data, renderengine::VertexBuffer*& vb,
                        renderengine::VertexBuffer*& uv) const;
    void FinalizeSkaters();
    // The renderer's callbacks, through the presentation singleton: the skater drawn, the
    // particles and flashes after the skater, the sprites before the blended world.
    static void OnSkaterRenderingDone();
    static void OnParticleRender();
    static void OnSpritesRender();
    class SkaterPresEntity* mSkaterEntity = nullptr;
    Character::CharacterEntity* mSkaterRecipe = nullptr;
    SkaterPresEntity* m_RenderedSkater = nullptr;
    DeferredSkaterPartSkinning m_vDeferSkinInstances[kDeferredCapacity] = {};
    uint32_t m_uiDeferSkinInstances = 0;
    Render::Skinning::Affine mSkaterBones[kSkaterBones];
    int32_t mSkaterBonesKind = -1;  // how the last bones were made: 0 restored, 1 a scene's global, 2 a scene's skinning
    uint32_t mSkaterPackets = 0;
    bool mReportedSkater = false;

    // The level's look (PresentationTuning.cpp): three tuning instances on the level's collection,
    // the sun as two hardware lights, the renderer's frame attributes and the plane through the
    // hips the world's shadow receivers use.
    static uint64_t TuningCollectionKey(int32_t level);
    // Whether the front end's renderer skips its frame: during the end game, or while the screen
    // is faded to black or the game waits for its intro cutscene or the skater's teleport, in a
    // pro challenge, in a tutorial waiting for its intro, or whenever the teleport is awaited.
    // `mainChallengeType` is -1 without a main challenge.
    enum eFadeTransitionType : int32_t { eFadeNone = 0, eFadeToBlack = 1, eFadeToColor = 2 };
    static constexpr int32_t kChallengeTypeTutorial = 2;
    static constexpr int32_t kChallengeTypeProChallenge = 10;
    static bool SkipsFERender(bool endgameSkipFe, eFadeTransitionType fade, float transition, bool waitForIntroNIS,
                              bool waitForSkaterTeleport, int32_t mainChallengeType);
    bool ShouldSkipFERender() const;
    bool mEndgameSkipFe = false;
    eFadeTransitionType m_eFadeTransitionType = eFadeNone;  // the transition pass sets these
    float m_fTransition = 0.0f;
    void InitAttribulatorKeys();
    void SetupSunLight();
    void UpdateAttributes();
    // The level's instances; without one (its accessor could not be allocated) the values read
    // as zero, as missing values do.
    const Attrib::Gen::rendering_lighting& Lighting() const;
    const Attrib::Gen::rendering_misc& Misc() const;
    const Render::Vector4* GetParticleDarkColor() const;
    const Render::Vector4* GetParticleLightColor() const;
    std::unique_ptr<Attrib::Gen::rendering_postfx> mAttribPostFX;
    std::unique_ptr<Attrib::Gen::rendering_lighting> mAttribLighting;
    std::unique_ptr<Attrib::Gen::rendering_misc> mAttribMisc;
    Render::Vector4 mParticleDark{}, mParticleLight{};
    uint32_t mFlashZones = 0;  // flash zones the arenas handed over
    bool mReportedFlashZones = false;
    Particle::SkaterSoundInput mParticleSkater;  // this step's record for the dust controller
    RenderUtil::Plane m_planeShadowHips{0.0f, 1.0f, 0.0f, 0.0f};
    float m_matSkaterShadowViewProj[3][4] = {};
    float mDMOStrobePhase = 0.0f;
    bool mMovableObjectEditorActive = false;
    renderengine::Texture* m_pAlphaTexture = nullptr;
    renderengine::Texture* m_pWaterTexture[2] = {};
    renderengine::Texture* m_pDMOShadowTexture[4] = {};
    renderengine::Texture* m_pGradientTexture = nullptr;
    renderengine::Texture* m_pGradientSquareTexture = nullptr;
    renderengine::Texture* m_pWhiteTexture = nullptr;

    // The skater's cast shadow (SkaterShadow.cpp): one shadow packet per mesh, the board's last,
    // drawn through the shadow camera into the shadow map the receivers project.
    struct ShadowBox {
        float left, right, bottom, top, nearZ, farZ;
    };
    // The shadow camera's view of the box's eight corners, widened by 0.3 across.
    static ShadowBox ShadowBoxOf(const float view[4][4], const float boxMin[3], const float boxMax[3]);
    // The light left in a shadow: body or board strengths (a on the ground, b high in the air),
    // the height factor (1 on the ground, 0 at a unit's height and above) and the skater's alpha.
    static uint8_t ShadowColorScale(float a, float b, float height, float alpha);
    // The projection of world positions into the shadow map for the receivers.
    static void ShadowViewProjection(const ShadowBox& box, const float view[4][4], float out[3][4]);
    uint32_t RenderSkaterShadow();  // the packets filed
    uint32_t mShadowPackets = 0;
    bool mReportedShadow = false;

    // The visual indicators and the 3D compass (VIInstances.cpp): each first stage the enabled
    // markers of the challenges' indicator manager become arrows and boxes drawn with the ribbon
    // arena's indicator models, and the compass in the screen's corner points at the objective.
    using VIAffine = zt::math::fpu::Matrix44AffineTemplate<float>;
    using VIVec3 = zt::math::fpu::Vector3Template<float>;
    static constexpr uint32_t kVIListCapacity = 32;  // held in place; more go to the heap
    static constexpr uint32_t kVITypes = kVIInstanceType_Max;
    void AddVIArrowInstance(eVIInstanceType type, const VIAffine& transform, GXColor colour);
    void AddVIBoxInstance(eVIInstanceType type, const VIAffine& transform, const VIVec3& size, GXColor colour,
                          int postCount);
    void ClearVIInstances();
    // A ribbon instance whose name starts with a type's model or post prefix becomes that type's
    // model or post; ForgetVIModels drops the models of an arena that goes, so none dangles.
    void RegisterVIModel(assman::cAssetID id, const didarez::tInstance* instance);
    void ForgetVIModel(const didarez::tInstance* instance);
    // The markers of `indicators` seen from `camera` (the restored camera matrix: forward in its
    // third row), pulsing with the console time `seconds`.
    void UpdateVIInstances(float dt);
    void UpdateVIInstances(float dt, const VIAffine& camera, const Challenge::cVisualIndicatorManager* indicators,
                           double seconds);
    // One marker of the manager: a location's arrow seen from `eye`, a trigger's arrow or box.
    void AddLocationMarker(const Challenge::cLocationItem& item, const VIVec3& eye, const VIAffine& facing,
                           float obstacleAlpha);
    void AddTriggerMarker(const Challenge::cTriggerItem& item, float obstacleAlpha, float boxAlpha);
    // Which of arrows and boxes show: none in a replay; in a cutscene those it lets show; no
    // arrows while the movable-object editor runs. False when neither.
    static bool VIShown(bool inReplay, bool inCutscene, bool cutsceneSignUps, bool cutsceneTriggers,
                        bool movableObjectEditor, bool& arrows, bool& boxes);
    // The rotation of a marker facing the camera: its flattened forward negated, or the last one
    // when the camera looks straight up or down.
    VIAffine VIFacing(const VIVec3& cameraForward);
    uint32_t RenderVIInstances(float dt);  // the packets filed
    uint32_t DrawVIInstances();            // the lists as they are
    uint32_t RenderVIModel(const didarez::tInstance* model, const VIAffine& transform, GXColor colour);
    // Whether the compass shows, turning it towards the objective.
    bool UpdateHud3DCompass(float dt);
    bool UpdateHud3DCompass(const VIAffine& camera, const Challenge::cVisualIndicatorManager* indicators,
                            const VIVec3& hips);
    // The compass's objective from the markers: the obstacles' average, or the next gate (which
    // drops what was averaged before it), else the finish; the hips when there is none.
    struct CompassPick {
        VIVec3 target, finish;
        VIVec3 sum{0.0f, 0.0f, 0.0f};
        uint32_t averaged = 0;
        bool gate = false;
        void Add(const VIVec3& p) { sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z}, ++averaged; }
        void Location(const Challenge::cLocationItem& item);
        void Trigger(const Challenge::cTriggerItem& item);
    };
    // Turns the heading towards the pick seen from `camera`; false without an objective.
    bool TurnCompass(const VIAffine& camera, const VIVec3& hips, const CompassPick& pick);
    // The signed angle from `d` to `f` about +y, both flat and of unit length; exactly opposite
    // directions give +pi.
    static float CompassAngle(const VIVec3& d, const VIVec3& f);
    void FindCompassTextures();
    uint32_t RenderHud3DInstances(float dt);  // the packets filed
    uint32_t DrawHud3DCompass(bool wideScreen);
    // Whether a cutscene plays, and what it lets show.
    static bool InCutscene(bool* showSignUp, bool* showTriggers);
    std::vector<tVIArrowInstance> m_vVIArrowInstances;
    std::vector<tVIBoxInstance> m_vVIBoxInstances;
    uint32_t m_uiVIArrowInstances = 0, m_uiVIBoxInstances = 0;
    assman::cAssetID mVIAssetID[kVITypes] = {assman::kInvalidAssetID, assman::kInvalidAssetID, assman::kInvalidAssetID,
                                             assman::kInvalidAssetID, assman::kInvalidAssetID, assman::kInvalidAssetID};
    assman::cAssetID mVIPostAssetID[kVITypes] = {assman::kInvalidAssetID, assman::kInvalidAssetID,
                                                 assman::kInvalidAssetID, assman::kInvalidAssetID,
                                                 assman::kInvalidAssetID, assman::kInvalidAssetID};
    const didarez::tInstance* mVIModel[kVITypes] = {};
    const didarez::tInstance* mVIPostModel[kVITypes] = {};
    float m_fVIAlphaAnimation = 0.0f;
    VIVec3 mVIFacing{0.0f, 0.0f, -1.0f};       // the last flattened facing direction
    renderengine::Texture* m_pCompassTexture[2] = {};  // the needle "compass_arrow", the dial "compass_circle"
    renderengine::Palette* m_pCompassPalette[2] = {};
    bool mCompassTexturesLooked = false;
    float m_fCompassAlpha = 0.0f;
    float m_fCompassAngle = 0.0f;  // radians, -pi to pi
    VIVec3 m_vCompassTarget{0.0f, 0.0f, 0.0f};
    VIVec3 mCompassToTarget{0.0f, 0.0f, 1.0f}, mCompassForward{0.0f, 0.0f, 1.0f};  // the last flat headings
    bool mReportedFirstVI = false, mReportedFirstCompass = false;
};

}  // namespace Vyk
