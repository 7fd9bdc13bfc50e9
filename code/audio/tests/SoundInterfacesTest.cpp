// The generated sound-interface bindings against the interface files the build generates from the
// same table (the demo disc's): both projects' handles resolve, constructors and global setters
// bind again on their own, and every setter clamps to its member's bounds.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "PatchTestSupport.h"
#include "audiocore/AudioCore.h"
#include "audiocore/SoundInterfaces.h"
#include "platform/ax/AXHost.h"
#include "tools/audio/MivoAssembler.h"

namespace {

using Vyk::Audio::AudioCore;

[[maybe_unused]] ::testing::Environment* const gDiscEnvironment =
    ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

void Discard(const int16_t*, uint32_t, void*) {}

class SoundInterfacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvalo::test::MountPatchDisc());
        platform::ax::SetOutputSink(&Discard, nullptr);
        AudioCore::SetBaseAllocator(&heap);
        AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());  // a fresh broker
        ASSERT_TRUE(AudioCore::IsInitialized());
    }
    void TearDown() override {
        AudioCore::ShutDownAudioCore();
        AudioCore::SetBaseAllocator(nullptr);
        platform::ax::SetOutputSink(nullptr, nullptr);
    }
    // The project's interface file, built from the generated source into console memory and
    // subscribed. The copy stays for the process: handles may point into it.
    static void Subscribe(const char* project) {
        const std::string text =
            corvalo::test::ReadSource(std::filesystem::path(CORVALO_INTERFACE_SOURCES) / (std::string(project) + ".csi.txt"));
        const corvalo::tools::audio::Assembled a = corvalo::tools::audio::BuildCsi(text);
        ASSERT_EQ(a.error, "");
        void* memory = corvalo::test::ConsoleHeap::Get().Alloc(a.image.size(), "csi", 0, 16, 0);
        ASSERT_NE(memory, nullptr);
        std::memcpy(memory, a.image.data(), a.image.size());
        ASSERT_EQ(Dulk::System::Subscribe(memory, uint32_t(a.image.size())), Dulk::RESULT_OK);
    }
    static int32_t Value(const Dulk::GlobalVariableHandle& handle) {
        return static_cast<const DulkDef::GlobalVariableDesc*>(handle.mpPrivate.get())->curVal.intVal();
    }
    corvalo::test::ConsoleCountingAllocator heap;
};

TEST_F(SoundInterfacesTest, BothCacheFunctionsResolveAgainstTheGeneratedFilesAndFailWithoutThem) {
    EXPECT_LT(Dulk::CacheHandlesInGameSFX(), 0) << "nothing subscribed";
    EXPECT_LT(Dulk::CacheHandlesCORVALO_FE(), 0);
    Subscribe("InGameSFX");
    EXPECT_EQ(Dulk::CacheHandlesInGameSFX(), 0);
    EXPECT_LT(Dulk::CacheHandlesCORVALO_FE(), 0) << "the front end's file is not subscribed yet";
    Subscribe("CORVALO_FE");
    EXPECT_EQ(Dulk::CacheHandlesCORVALO_FE(), 0);
    EXPECT_EQ(Dulk::CacheHandlesInGameSFX(), 0);
    EXPECT_NE(Dulk::gClass_grindHandle.mpPrivate.get(), nullptr);
    EXPECT_NE(Dulk::gEmmiter_ambienceHandle.mpPrivate.get(), nullptr) << "the last class of the table";
    EXPECT_NE(Dulk::g__enivoment_presenceHandle.mpPrivate.get(), nullptr) << "the last global";
    EXPECT_NE(Dulk::gStop_loop_hall_of_meatHandle.mpPrivate.get(), nullptr) << "the front end's function";
    EXPECT_EQ(Value(Dulk::gMaster_sfx_volumeHandle), 32767) << "the start value the disc carries";
    EXPECT_STREQ(Dulk::kId_C_cloth_flapping.pString, "c_cloth_flapping");
    EXPECT_EQ(Dulk::kId_C_cloth_flapping.systemCrc, 0x1043);
    EXPECT_EQ(Dulk::kId_C_cloth_flapping.interfaceCrc, 0x3C50);
    EXPECT_EQ(Dulk::kId_Fe_single.systemCrc, 0x31EF);
    EXPECT_EQ(Dulk::kId_Fe_single.interfaceCrc, 0x3EB1);
}

TEST_F(SoundInterfacesTest, AConstructorWhoseHandleNeverResolvedBindsOnceTheFileIsSubscribed) {
    Dulk::gClass_grindHandle = Dulk::ClassHandle{};
    Dulk::Class_grind* early = new Dulk::Class_grind(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 12, 13, 14);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->mpClass, nullptr) << "no file: no instance, the values kept";
    EXPECT_EQ(int32_t(early->mData.surface), 10);
    delete early;

    Subscribe("InGameSFX");  // handles not cached again
    Dulk::gClass_grindHandle = Dulk::ClassHandle{};
    Dulk::Class_grind* grind = new Dulk::Class_grind(-5, 40000, 3, 70000, 5, 26000, 7, 8, 9, 10, 1, 12, 13, 14);
    ASSERT_NE(grind, nullptr);
    EXPECT_NE(grind->mpClass, nullptr) << "resolved in place and created on the second try";
    int32_t references = 0;
    ASSERT_EQ(Dulk::Class::GetRefCount(grind->mpClass, &references), 0);
    EXPECT_EQ(references, 1);
    EXPECT_EQ(int32_t(grind->mData.volume), 0) << "the constructor clamps too";
    EXPECT_EQ(int32_t(grind->mData.dry), 32767);
    EXPECT_EQ(int32_t(grind->mData.azimuth), 65536);
    EXPECT_EQ(int32_t(grind->mData.lowPass), 25000);
    delete grind;

    Dulk::gPitch_scalerHandle = Dulk::GlobalVariableHandle{};
    EXPECT_EQ(Dulk::SetPitch_scaler(500), 0) << "the global setter binds again too";
    EXPECT_EQ(Value(Dulk::gPitch_scalerHandle), 200);
    EXPECT_EQ(Dulk::SetMaster_amb_volume(-3), 0);
    EXPECT_EQ(Value(Dulk::gMaster_amb_volumeHandle), 0);
    Dulk::gPause_on_off_FeHandle = Dulk::GlobalVariableHandle{};
    EXPECT_LT(Dulk::SetPause_on_off_Fe(1), 0) << "the front end's file is not subscribed: a failure after the retry";
}

TEST_F(SoundInterfacesTest, SettersClampToEachMembersOwnBoundsAndNeverReject) {
    Subscribe("InGameSFX");
    Subscribe("CORVALO_FE");
    ASSERT_EQ(Dulk::CacheHandlesInGameSFX() | Dulk::CacheHandlesCORVALO_FE(), 0);
    auto* grind = new Dulk::Class_grind(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto* nis = new Dulk::NIS_pro(0, 0, 0, 0);
    auto* rattle = new Dulk::Rolling_Rattle_Class(0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0);
    auto* collision = new Dulk::Class_Collision(0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0);
    auto* cloth = new Dulk::C_cloth_flapping(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto* single = new Dulk::Fe_single(0, 0);
    for (void* p : {(void*)grind, (void*)nis, (void*)rattle, (void*)collision, (void*)cloth, (void*)single}) ASSERT_NE(p, nullptr);
    EXPECT_NE(nis->mpClass, nullptr);
    EXPECT_NE(single->mpClass, nullptr);
    struct Case {
        const char* what;
        void (*set)(int32_t);
        int32_t (*get)();
        int32_t value, expected;
    };
    static Dulk::Class_grind* g;
    static Dulk::NIS_pro* n;
    static Dulk::Rolling_Rattle_Class* r;
    static Dulk::Class_Collision* c;
    static Dulk::C_cloth_flapping* f;
    static Dulk::Fe_single* s;
    g = grind, n = nis, r = rattle, c = collision, f = cloth, s = single;
    const Case cases[] = {
        {"grind volume -5", [](int32_t v) { g->SetVolume(v); }, [] { return int32_t(g->mData.volume); }, -5, 0},
        {"grind volume 40000", [](int32_t v) { g->SetVolume(v); }, [] { return int32_t(g->mData.volume); }, 40000, 32767},
        {"grind volume 1234", [](int32_t v) { g->SetVolume(v); }, [] { return int32_t(g->mData.volume); }, 1234, 1234},
        {"grind azimuth 65536", [](int32_t v) { g->SetAzimuth(v); }, [] { return int32_t(g->mData.azimuth); }, 65536, 65536},
        {"NIS_pro type 150", [](int32_t v) { n->SetType(v); }, [] { return int32_t(n->mData.type); }, 150, 100},
        {"PushOrRunaway 0", [](int32_t v) { r->SetPushOrRunaway(v); }, [] { return int32_t(r->mData.pushOrRunaway); }, 0, 1},
        {"rattle azimuth 65536", [](int32_t v) { r->SetAzimuth(v); }, [] { return int32_t(r->mData.azimuth); }, 65536, 65535},
        {"Enter_or_exit 0", [](int32_t v) { c->SetEnter_or_exit(v); }, [] { return int32_t(c->mData.enter_or_exit); }, 0, 1},
        {"Impactor 0", [](int32_t v) { c->SetImpactor(v); }, [] { return int32_t(c->mData.impactor); }, 0, 1},
        {"Impactor 9", [](int32_t v) { c->SetImpactor(v); }, [] { return int32_t(c->mData.impactor); }, 9, 3},
        {"cloth low-pass 30000", [](int32_t v) { f->SetCommon_parms_LowPass(v); }, [] { return int32_t(f->mData.common_parms_LowPass); }, 30000, 25001},
        {"fe azimuth 40000", [](int32_t v) { s->SetUi_single_azimuth(v); }, [] { return int32_t(s->mData.ui_single_azimuth); }, 40000, 32767},
        {"fe type INT_MIN", [](int32_t v) { s->SetUi_single_type(v); }, [] { return int32_t(s->mData.ui_single_type); }, INT32_MIN, 0},
    };
    for (const Case& k : cases) {
        k.set(k.value);
        EXPECT_EQ(k.get(), k.expected) << k.what;
    }
    EXPECT_EQ(Dulk::Class::SetMemberData(nis->mpClass, nis->Data()), 0) << "the caller sends the record";
    delete grind;
    delete nis;
    delete rattle;
    delete collision;
    delete cloth;
    delete single;
}

}  // namespace
