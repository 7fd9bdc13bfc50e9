#pragma once
// The device started over the platform's GP thread and VI, with a chosen back end: the recorder
// (the log of what reached the GP) or the rasteriser (pictures).

#include <string>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/gx/GpRecorder.h"
#include "platform/vi/VI.h"
#include "renderengine_base/Device.h"
#include "renderengine_base/tests/RenderArenaFixture.h"

namespace renderengine {

class DeviceTest : public RenderArenaTest {
protected:
    void SetUp() override {
        RenderArenaTest::SetUp();
        platform::gx::SetBackend(Backend());
        VIInit();
        params.Initialize(Device::DISPLAY_NTSC);
        Adjust(params);
        Device::Initialize();
        ASSERT_TRUE(Device::Start(params));
        Log();
    }
    void TearDown() override {
        if (Device::GetState() == Device::STATE_START) Device::Stop();  // drains, then idles the GP
        platform::gx::SetBackend(nullptr);
        RenderArenaTest::TearDown();
    }
    virtual platform::gx::IGpBackend* Backend() { return &recorder; }
    virtual void Adjust(Device::Parameters&) {}

    // What the GP decoded since the last call, once it has caught up.
    std::vector<std::string> Log() {
        GXDrawDone();
        std::vector<std::string> lines = recorder.Take();
        if (!lines.empty() && lines.back().rfind("BP DRAWDONE", 0) == 0) lines.pop_back();
        return lines;
    }
    static std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

    Device::Parameters params;
    platform::gx::GpRecorder recorder;
};

}  // namespace renderengine
