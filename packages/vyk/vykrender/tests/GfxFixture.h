#pragma once
// A running graphics manager over a chosen GP back end, for the vykrender tests: the console's
// video settings, the render utilities and the manager brought up in SetUp and torn down after.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/gx/GpRecorder.h"
#include "platform/sc/SCHost.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIHost.h"
#include "renderengine_base/tests/RenderFixture.h"
#include "tests/support/TestPlatform.h"
#include "tools/tpl/TplWriter.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"

namespace Vyk::Render::test {

class GfxFixture : public renderengine::RenderTest {
protected:
    using Image = corvalo::tools::tpl::Image;

    void SetUp() override {
        RenderTest::SetUp();
        platform::gx::SetBackend(Backend());
        platform::sc::Settings s;
        s.aspectRatio = Wide() ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3;
        platform::sc::Configure(s);
        VIInit();
        Vyk::RenderUtil::InitRenderUtil();
        tGraphicsManParameters params;
        params.missingTextureName = "missingtexture.Texture";
        ASSERT_TRUE(GraphicsManCreate(params));
        ASSERT_TRUE(GfxMan->Init());
        ASSERT_EQ(GfxMan->IsWideScreen(), Wide());
        Log();
    }
    void TearDown() override {
        if (GfxMan) GfxMan->Purge();
        Vyk::RenderUtil::DeInitRenderUtil();
        platform::gx::SetBackend(nullptr);
        platform::sc::Configure(platform::sc::Settings{});
    }
    virtual bool Wide() const { return false; }
    virtual platform::gx::IGpBackend* Backend() { return &recorder; }
    // What reached the recorder since the last call.
    std::vector<std::string> Log() {
        GXDrawDone();
        return recorder.Take();
    }
    static std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // Ends the frame and returns the picture VI dumped of it into `folderName` of the disc.
    static Image ShowFrame(const char* folderName) {
        const std::filesystem::path folder = corvalo::test::DiscPath() / folderName;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(platform::vi::SetFrameDumpFolder(folder.string()));
        const uint32_t before = platform::vi::DumpedFrameCount();
        GfxMan->EndFrame();
        for (int i = 0; i < 10 && platform::vi::DumpedFrameCount() < before + 2; ++i) VIWaitForRetrace();
        const uint32_t frames = platform::vi::DumpedFrameCount();
        platform::vi::SetFrameDumpFolder("");
        Image shown;
        std::string error;
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06u.png", frames ? frames - 1 : 0);
        EXPECT_TRUE(corvalo::tools::tpl::ReadPng((folder / name).string(), shown, error)) << error;
        return shown;
    }

    platform::gx::GpRecorder recorder;
};

}  // namespace Vyk::Render::test
