#include "code/main/VykAppMan.h"

#include <new>

#include "AttribSys/runtime/Database.h"
#include "code/assets/GameAssetManager.h"
#include "code/input/InputManager.h"
#include "code/main/Boot.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/util/ExceptionManager.h"
#include "code/util/HomeButton.h"
#include "code/wii/memcard/MemCardBanner.h"
#include "assman/AssetRegistry.h"
#include "didarez/Didarez.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "event/Broadcaster.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSReport.h"
#include "platform/sc/SC.h"
#include "platform/tpl/TPL.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "scaffold/BigFileMan.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "vykgenerated/attribsys/TypeHandlers.h"
#include "vykrender/FontManager.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/TextureMan.h"
#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/Volume.h"

namespace Vyk {

bool isEUBuild = false;
const char* szMissingTexture = "missingtexture.Texture";

namespace {

VykAppMan::BootTrace sBootTrace = nullptr;
cGameAssetManager* sGameAssetManager = nullptr;
constexpr uint32_t kArenaRegistrySize = 0x4000;

void Step(const char* name) {
    if (sBootTrace) sBootTrace(name);
}

template <typename T, typename... Args> T* NewIn(dizov::MemCategoryID category, const char* name, Args&&... args) {
    void* p = ::operator new[](sizeof(T), category, name, 1, alignof(T), 0);
    return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}

}  // namespace

cGameAssetManager* GetGameAssetManager() { return sGameAssetManager; }

void VykAppMan::SetBootTrace(BootTrace trace) { sBootTrace = trace; }

VykAppMan::~VykAppMan() {
    if (mBigFileMan) dizov::Delete(mBigFileMan);
}

AppMan::ExceptionCallback VykAppMan::GetExceptionCallback() { return &ExceptionManager::NGCSpecialChecks; }

Vyk::Input::InputManager* VykAppMan::GetInputManager() {
    return dizov::SingletonHolder<Vyk::Input::InputManager>::Get();
}

void VykAppMan::InBootControllerDisconnection() {
    if (Vyk::Input::InputManager* input = GetInputManager()) input->PollHardwareForInput();
}

void VykAppMan::Init(int, char**) {
    // The big-file device and its empty archive slots; no archive is mounted at boot.
    if (!mBigFileMan) mBigFileMan = NewIn<BigFileMan>(dizov::kMemCategory_System, "Vyk::BigFileMan");
}

void VykAppMan::TimerCallback(int32_t) {
    if (boot::StopRequested()) mRequestExitGame.SetValue(1);
}

void VykAppMan::ConstructPreStubBootDependencies() {
    using dizov::SingletonHolder;
    Step("InitRenderUtil");
    RenderUtil::InitRenderUtil();
    Step("Region");
    isEUBuild = DVDConvertPathToEntrynum(boot::kEUBuildFile) != -1;
    mWideScreen = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
    Step("ExceptionManager");
    if (ExceptionManager* exceptions = SingletonHolder<ExceptionManager>::Create(dizov::kMemCategory_System))
        exceptions->InitExceptionManager();
    Step("FileLoader");
    dizov::FileLoaderHolder::Create(dizov::kMemCategory_System);
    dizov::FileLoader::SetSyncWaitHook(&ExceptionManager::NGCSpecialChecks);
    mpMemoryLog = nullptr;
    Step("HomeButton");
    if (HomeButton* home = SingletonHolder<HomeButton>::Create(dizov::kMemCategory_System)) home->Init();
    Step("AttribSys");
    // Without a vault (missing or refused) the boot goes on and every attribute reads its default.
    Attrib::InstallTypeHandlers();
    if (AttribSys* attribs = SingletonHolder<AttribSys>::Create(dizov::kMemCategory_System)) {
        if (!attribs->LoadAttributeSystemVault(kAttribVaultPath))
            OSReport("boot: no attribute vault at %s; attributes read their defaults\n", kAttribVaultPath);
        attribs->InitAttributeSystemSupport();
    }
    Step("GlobalAttributeCollection");
    SingletonHolder<GlobalAttributeCollection>::Create(dizov::kMemCategory_System);
    Step("InputManager");
    if (Vyk::Input::InputManager* input = SingletonHolder<Vyk::Input::InputManager>::Create(dizov::kMemCategory_System)) {
        input->Init();
        input->LockControllerAndDeviceFilter(0, 0, 0xFFFF);
    }
    Step("WarningTextures");
    LoadWarningTextures();
    Step("SaveBanner");
    MemCard::gIconPaletteSize = boot::LoadPalette(&MemCard::gIconPalette, MemCard::ICON_TPL_FILE);
    MemCard::gBannerPaletteSize = boot::LoadPalette(&MemCard::gBannerPalette, MemCard::BANNER_TPL_FILE);
}

void VykAppMan::LoadWarningTextures() {
    using namespace boot;
    FreePalette(&tpl, &tplSize);
    FreePalette(&tplB, &tplBSize);
    FreePalette(&hbtpl, &hbtplSize);
    const uint8_t language = SCGetLanguage();
    const std::string nameA = StrapTextureName(language, isEUBuild, mWideScreen, 'A');
    const std::string nameB = StrapTextureName(language, isEUBuild, mWideScreen, 'B');
    tplSize = LoadPalette(&tpl, nameA.c_str());
    tplBSize = LoadPalette(&tplB, nameB.c_str());
    if (!TextureFromPalette(tpl, tplSize, &gx_tex_obj)) FreePalette(&tpl, &tplSize);
    if (!TextureFromPalette(tplB, tplBSize, &gx_tex_objB)) FreePalette(&tplB, &tplBSize);
    if (tpl) GXLoadTexObj(&gx_tex_obj, GX_TEXMAP0);
    if (tplB) GXLoadTexObj(&gx_tex_objB, GX_TEXMAP2);
    // The quad takes A's size; without A it takes B's, so B still shows in its turn.
    TPLDescriptor image{};
    if ((tpl && TPLGet(tpl, tplSize, 0, &image)) || (tplB && TPLGet(tplB, tplBSize, 0, &image))) {
        gRectHalfHeight = float(image.textureHeader->height) * 0.5f;
        gRectHalfWidth = float(image.textureHeader->width) * 0.5f;
        if (mWideScreen) gRectHalfWidth *= 0.7502930760383606f;
    }
    hbtplSize = LoadPalette(&hbtpl, "data/strap/homeBtnIcon.tpl");
    if (!TextureFromPalette(hbtpl, hbtplSize, &gx_hb_tex_obj)) FreePalette(&hbtpl, &hbtplSize);
    if (hbtpl && TPLGet(hbtpl, hbtplSize, 0, &image)) {
        GXLoadTexObj(&gx_hb_tex_obj, GX_TEXMAP1);
        gHbiWidth = image.textureHeader->width;
        gHbiHeight = image.textureHeader->height;
    }
}

void VykAppMan::ConstructGameBootDependencies() {
    using dizov::SingletonHolder;
    Step("GraphicsMan");
    Render::tGraphicsManParameters params;
    params.missingTextureName = szMissingTexture;
    params.enableScreenshots = false;
    if (Render::WiiGraphicsMan* graphics = Render::GraphicsManCreate(params)) graphics->Init();
    Step("HBMAvailable");
    if (HomeButton* home = SingletonHolder<HomeButton>::Get()) home->SetHBMAvailable(true);
    Step("ArenaOpen");
    // The type registry is pointed at by fixed-up sections, so it must lie in console memory.
    if (!zt::core::arena::ztArenaIsOpen()) {
        void* registry = ::operator new[](kArenaRegistrySize, dizov::kMemCategory_System, "ArenaTypeRegistry", 1, 32, 0);
        if (registry) zt::core::arena::ztArenaOpen(registry, kArenaRegistrySize, zt::core::arena::GetDefaultArenaMap());
    }
    Step("ArenaTypes");
    renderengine::RegisterArenaReadCallbacks();
    renderengine::MeshHelper::RegisterArenaReadCallbacks();
    didarez::RegisterArenaTypes();
    zt::collision::Volume::RegisterArenaReadCallbacks();  // volumes, boxes and the aggregates
    Step("AssetRegistry");
    TextureMan* textures = SingletonHolder<TextureMan>::Create(dizov::kMemCategory_System);
    assman::cAssetRegistry* registry = SingletonHolder<assman::cAssetRegistry>::Create(dizov::kMemCategory_Asset);
    if (textures) textures->Init(registry, szMissingTexture);
    Step("GameAssetManager");
    SimThreadBroadcaster* sim = SingletonHolder<SimThreadBroadcaster>::Create(dizov::kMemCategory_System);
    PresThreadBroadcaster* pres = SingletonHolder<PresThreadBroadcaster>::Create(dizov::kMemCategory_System);
    if (!sGameAssetManager && registry && sim && pres)
        sGameAssetManager = NewIn<cGameAssetManager>(dizov::kMemCategory_Asset, "Vyk::TheGameAssetManager", registry,
                                                     dizov::FileLoaderHolder::Instance(), *sim, *pres);
    Step("Fonts");
    if (Render::cFontManager* fonts = SingletonHolder<Render::cFontManager>::Get()) {
        fonts->Init(sGameAssetManager, RenderUtil::GetFontVertexProgramState(), RenderUtil::s_PixelProgram);
        fonts->LoadAll();
    }
}

}  // namespace Vyk
