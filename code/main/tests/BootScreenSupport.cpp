#include "code/main/tests/BootScreenSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "code/main/Boot.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/os/Host.h"
#include "platform/os/OSTime.h"
#include "platform/pad/ControllerScript.h"
#include "platform/pad/KPAD.h"
#include "renderengine_base/Device.h"
#include "vykrender/GraphicsMan.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/WPAD.h"
#include "platform/vi/VI.h"
#include "tests/support/TestPlatform.h"
#include "tools/audio/PtcWriter.h"
#include "tools/font/FontWriter.h"
#include "tools/tpl/TplWriter.h"

namespace boottest {

namespace {

namespace tpl = corvalo::tools::tpl;

void PostRetrace(uint32_t) { ScreenApp::Calls().push_back('R'); }

int FieldAfter(const std::string& line, const char* key) {
    size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + std::strlen(key));
}

}  // namespace

std::vector<uint8_t> SolidTexture(uint32_t width, uint32_t height, uint8_t grey) {
    tpl::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(size_t(width) * height, (uint32_t(grey) << 24) | (uint32_t(grey) << 16) | (uint32_t(grey) << 8) | 0xFF);
    tpl::ImageOptions options;
    options.format = GX_TF_I8;
    std::string error;
    std::vector<uint8_t> file = tpl::WriteTpl({image}, {options}, error);
    EXPECT_FALSE(file.empty()) << error;
    return file;
}

namespace {
std::string& DiscRoot() {
    static std::string root;
    return root;
}
}  // namespace

void UseDiscRoot(const std::string& root) { DiscRoot() = root; }

void MountBootDisc() {
    static bool mounted = [] {
        if (!DiscRoot().empty()) {
            platform::dvd::SetDiscRoot(DiscRoot());
        } else {
            auto put = [](const std::string& name, const std::vector<uint8_t>& bytes) {
                return corvalo::test::WriteDiscFile("bootdisc/" + name, bytes);
            };
            const std::vector<uint8_t> a = SolidTexture(64, 32, 200), b = SolidTexture(64, 32, 90);
            put("data/strap/us_strapA_eng_pd.tpl", a);
            put("data/strap/us_strapB_eng_pd.tpl", b);
            put("data/strap/us_strapA_eng_ws.tpl", SolidTexture(128, 64, 200));
            put("data/strap/us_strapB_eng_ws.tpl", SolidTexture(128, 64, 90));
            put("data/strap/eu_strapB_ger_pd.tpl", b);
            put("data/strap/eu_strapA_ita_pd.tpl", std::vector<uint8_t>(a.begin(), a.begin() + a.size() / 2));
            put("data/strap/eu_strapB_ita_pd.tpl", b);
            std::vector<uint8_t> corrupt = a;
            corrupt[0] ^= 0xFF;  // not the container's magic
            put("data/strap/eu_strapA_dut_pd.tpl", corrupt);
            put("data/strap/eu_strapB_dut_pd.tpl", b);
            put("data/strap/us_strapB_spa_pd.tpl", b);
            // Spanish A is far larger than any heap (a sparse file: nothing of it is ever read).
            std::filesystem::resize_file(put("data/strap/us_strapA_spa_pd.tpl", a), 0x7FFFFFE0u);
            put("data/strap/homeBtnIcon.tpl", SolidTexture(16, 8, 255));
            // The demo input map, so that the input manager's actions have their bindings.
            corvalo::test::CopyHostFilesToDisc(std::filesystem::path(CORVALO_DISC_SOURCES) / "data" / "config",
                                               "bootdisc/data/config");
            // The voice patches, so that the audio core builds its "Master".
            for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(CORVALO_DISC_SOURCES) / "audio" / "VoiceBuilder")) {
                std::ifstream in(e.path(), std::ios::binary);
                const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const std::string name = e.path().filename().string();
                put("data/audio/VoiceBuilder/" + name.substr(0, name.size() - 4), corvalo::tools::audio::BuildPtc(text).image);
            }
            // Not a vault: every boot here goes on without a database.
            put("data/db/skater.vlt", std::vector<uint8_t>(64, 0x5A));
            std::string error;
            EXPECT_TRUE(corvalo::tools::font::WriteGameFonts(
                corvalo::tools::font::kUnifontHex, (corvalo::test::DiscPath() / "bootdisc/data/fe/fonts").string(), error))
                << error;
            platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "bootdisc").string());
        }
        boot::systemInit();
        dizov::FileLoaderHolder::Create(dizov::kMemCategory_System);
        // A small frame buffer: the screen's view stays 640 x 480 units, but each frame's copy
        // (the costly part of a frame here) has little to convert.
        boot::Rmodeobj = GXNtsc480IntDf;
        boot::Rmodeobj.fbWidth = 64;
        boot::Rmodeobj.efbHeight = 48;
        boot::Rmodeobj.xfbHeight = 48;
        boot::initGXMemory();
        return true;
    }();
    (void)mounted;
}

std::vector<char>& ScreenApp::Calls() {
    static std::vector<char> calls;
    return calls;
}

std::vector<OSTime>& ScreenApp::Times() {
    static std::vector<OSTime> times;
    return times;
}

void ScreenApp::OnException() {
    Calls().push_back('E');
    Times().push_back(OSGetTime());
}

void ScreenApp::InBootControllerDisconnection() {
    Calls().push_back('D');
    VykAppMan::InBootControllerDisconnection();
}

void BootScreen::SetUp() {
    MountBootDisc();
    ScreenApp::Calls().clear();
    ScreenApp::Times().clear();
    platform::gx::SetBackend(&recorder);
    VIInit();
    boot::initDisplay();
    boot::initGx();
    boot::setupViewport();
    platform::pad::Reset();
    WPADRegisterAllocator(boot::alloc32, boot::free32);
    KPADInit();
    boot::gColor = GXColor{255, 255, 255, 0};
    boot::warningAdisplayed = true;
    boot::gHomeButtonOn = false;
    UseSettings(1, false);
    GXDrawDone();
    recorder.Clear();
}

void BootScreen::TearDown() {
    // A started render device paces frames from the retrace callbacks: it is drained and stopped
    // while they still run. Its FIFO is gone afterwards, so nothing more is sent.
    const bool deviceStarted = renderengine::Device::GetState() == renderengine::Device::STATE_START;
    if (Vyk::Render::GfxMan && Vyk::Render::GfxMan->IsInitialised()) Vyk::Render::GfxMan->Purge();
    if (renderengine::Device::GetState() == renderengine::Device::STATE_START) renderengine::Device::Stop();
    VISetPostRetraceCallback(nullptr);
    if (!deviceStarted) GXDrawDone();
    platform::gx::SetBackend(nullptr);
    platform::pad::Reset();
    platform::sc::Configure(platform::sc::Settings{});
}

void BootScreen::UseSettings(uint8_t language, bool wide) {
    platform::sc::Settings settings;
    settings.language = language;
    settings.aspectRatio = wide ? 1 : 0;
    platform::sc::Configure(settings);
    boot::isWideScreen = wide;
    app.ConstructPreStubBootDependencies();
}

void BootScreen::ResetControllers() {
    platform::pad::Reset();
    KPADInit();
}

void BootScreen::UseScript(const char* text) {
    platform::pad::ControllerScript script;
    std::string error;
    ASSERT_TRUE(platform::pad::ParseControllerScript(text, &script, &error)) << error;
    platform::pad::UseScript(std::move(script));
}

bool BootScreen::RunScreen() {
    GXDrawDone();
    recorder.Clear();
    ScreenApp::Calls().clear();
    ScreenApp::Times().clear();
    // The game shows the screen once, from warning A; a run ended in B's time would otherwise
    // start the next one on B.
    boot::warningAdisplayed = true;
    VISetPostRetraceCallback(PostRetrace);
    bool finished = boot::HealthAndSafetyScreen(&app);
    VISetPostRetraceCallback(nullptr);
    GXDrawDone();
    frames.clear();
    Frame current;
    int texgens = 1;
    int tevAlpha = -1, map = -1;
    bool inIcon = false;
    for (const std::string& line : recorder.Take()) {
        if (line.rfind("BP GENMODE", 0) == 0) texgens = FieldAfter(line, "texgens=");
        if (line.rfind("BP TEVREG2 ", 0) == 0) tevAlpha = FieldAfter(line, " b=");
        if (line.rfind("BP TEVORDER0 ", 0) == 0) {
            map = FieldAfter(line, "map0=");
            inIcon = FieldAfter(line, "coord0=") == 1;
            if (inIcon) {
                current.icon = true;
                current.iconAlpha = tevAlpha;
            } else {
                current.warningAlpha = tevAlpha;
                current.warningMap = map;
            }
        }
        if (line.rfind("DRAW QUADS", 0) == 0) (inIcon ? current.iconDrawn : current.warningDrawn) = true;
        if (inIcon && line.rfind("  v", 0) == 0) current.iconVertices.push_back(line);
        if (line.rfind("BP COPY ", 0) == 0 && line.find("xfb=1") != std::string::npos) {
            if (current.icon) {
                EXPECT_EQ(texgens, 2);
            }
            frames.push_back(current);
            current = Frame{};
            inIcon = false;
        }
    }
    const std::vector<OSTime>& times = ScreenApp::Times();
    EXPECT_EQ(times.size(), frames.size());
    for (size_t i = 0; i < frames.size() && i < times.size(); ++i) frames[i].time = times[i];
    return finished;
}

size_t BootScreen::MainStart() const {
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].warningAlpha == 255) return i;
    ADD_FAILURE() << "no frame at full alpha";
    return 0;
}

}  // namespace boottest
