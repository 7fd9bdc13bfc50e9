#include "RecipeTestSupport.h"

#include <cstring>
#include <filesystem>

#include "didarez/Didarez.h"
#include "dizov/FileLoader.h"
#include "dizov/XAllocator.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "platform/os/OSMemory.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "renderengine_base/Resources.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "thread/ThreadTypes.h"
#include "tools/character/CharacterBuilder.h"
#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/Volume.h"

namespace recipes::test {

void StartOnce() {
    static const bool started = [] {
        using namespace zt::core::arena;
        if (!ztArenaIsOpen()) {
            void* registry = OSAllocFromMEM2ArenaLo(0x4000, 32);
            std::memset(registry, 0, 0x4000);
            ztArenaOpen(registry, 0x4000, GetDefaultArenaMap());
        }
        dizov::XAllocator::Instance();
        renderengine::RegisterArenaReadCallbacks();
        renderengine::MeshHelper::RegisterArenaReadCallbacks();
        didarez::RegisterArenaTypes();
        zt::collision::Volume::RegisterArenaReadCallbacks();
        static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        return events.InitEventSystem();
    }();
    ASSERT_TRUE(started);
}

bool MountOnce(const char* folder) {
    StartOnce();
    static const bool mounted = [&] {
        ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);
        return corvalo::test::MountTestDisc(folder);
    }();
    return mounted;
}

std::string FixtureDescription(const char* name, const char* category) {
    // Instances are listed by the kind of their category; the test category keeps living-world lists.
    const std::string cat(category);
    const std::string kind = cat == "marquee" || cat == "createacharacter" ? cat : "livingworld";
    std::string d = std::string("<character name=\"") + name + "\" category=\"" + category + "\" schema=\"" + name + "\" version=\"2.5\">\n";
    d += R"(  <texture id="0x00000000000000a1" color="ff0000ff" size="4"/>
  <material id="0x00000000000000c1">
    <param name="diffuse" texture="0x00000000000000a1"/>
    <param name="detail" texture="0x00000000000000a1"/>
  </material>
  <component name="Rostral">
    <model id="0x00000000000000d1" name="head_01">
)";
    for (int level : {0, 2}) {
        char lod[200];
        std::snprintf(lod, sizeof lod, "      <lod level=\"%d\" instance=\"0x00000000000000e%d\" arena=\"0x00000000000000f%d\" kind=\"%s\">\n", level,
                      level, level, kind.c_str());
        d += lod;
        d += R"(        <box min="-0.1 1.5 -0.1" max="0.1 1.8 0.1" bone="Head"/>
        <box min="-0.1 1.4 -0.1" max="0.1 1.5 0.1" bone="Neck"/>
        <matinst><variant id="0x00000000000000c1" name="skin"/></matinst>
      </lod>
)";
    }
    d += R"(    </model>
  </component>
  <component name="Beard">
    <model id="0x00000000000000d2" name="beard_01">
      <lod level="0" instance="0x00000000000000e3" arena="0x00000000000000f3" kind=")";
    d += kind;
    d += R"(">
        <box min="-0.05 1.5 0.05" max="0.05 1.55 0.1" bone="Head"/>
        <matinst><variant id="0x00000000000000c1" name="skin"/></matinst>
      </lod>
    </model>
  </component>
</character>
)";
    return d;
}

std::string WriteCharacter(const char* folder, const std::string& description) {
    corvalo::tools::character::CharacterFiles files;
    std::string error;
    if (!corvalo::tools::character::BuildCharacter(description, ".", files, error)) return error;
    for (const auto& f : files.files) corvalo::test::WriteDiscFile(std::string(folder) + "/data/" + f.path, std::span<const uint8_t>(f.bytes));
    return "";
}

void WriteFile(const char* folder, const std::string& path, const std::string& text) {
    corvalo::test::WriteDiscFile(std::string(folder) + "/" + path, std::string_view(text));
}

RecipeWorld::RecipeWorld() {
    StartOnce();
    EventSys::ClearQueues(-1);
    assets = std::make_unique<cVykAssetManager>(&registry, sim, pres);
    characters = std::make_unique<CharacterAssetManager>();
    characters->Init(assets.get(), &pres, &pres, dizov::FileLoaderHolder::Get(), assman::cAssetID(0));
    characters->SetIsInFEFunction([] { return false; });
    mCallbackHandle = pres.AddHandler<cMsgAssetPresCallback, RecipeWorld, RecipeWorld>(this, &RecipeWorld::OnCallback, 0);
    mRecipeHandle = pres.AddHandler<cMsgRecipeLoadedPres, RecipeWorld, RecipeWorld>(this, &RecipeWorld::OnRecipe, 0);
}

RecipeWorld::~RecipeWorld() {
    Settle();
    characters.reset();
    Postrel::Handler::Destroy(mCallbackHandle);
    Postrel::Handler::Destroy(mRecipeHandle);
    pres.Dispatch();
    assets.reset();
    EventSys::ClearQueues(-1);
}

void RecipeWorld::OnCallback(const cMsgAssetPresCallback& m) {
    if (m.fCallback) m.fCallback->OnComplete(m.fAssetID);
}

void RecipeWorld::Pump() {
    characters->Update();
    assets->Update();
    assets->UpdateArenaRelease();
    pres.Dispatch();
}

bool RecipeWorld::PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 20000; ++i) {
        if (done()) return true;
        Pump();
        Qe::Thread::ThreadSleep(i < 50 ? 0 : 1);
    }
    return done();
}

}  // namespace recipes::test
