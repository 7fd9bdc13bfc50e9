#include "packages/vyk/VAZ/tests/VazFixtures.h"

#include "VAZ/VazAlloc.h"
#include "platform/os/Host.h"
#include "tools/vaz/VazTool.h"

namespace vaztest {

std::vector<uint8_t> Write(const std::string& description) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(corvalo::tools::vaz::Build(description, file, error)) << error << "\n" << description;
    return file;
}

std::string File(const std::string& context, const std::vector<std::pair<std::string, std::vector<std::string>>>& groups) {
    std::string s = "<vaz><context name=\"" + context + "\">";
    for (const auto& [name, takes] : groups) {
        s += "<group name=\"" + name + "\">";
        for (const std::string& t : takes) s += t;
        s += "</group>";
    }
    return s + "</context></vaz>";
}

std::string Take(const std::string& channels, float length) {
    return "<take length=\"" + std::to_string(length) + "\">" + channels + "</take>";
}

void Runtime::SetUp() {
    mReports.clear();
    platform::os::SetReportSink([](std::string_view text, void* ctx) { static_cast<Runtime*>(ctx)->mReports.emplace_back(text); }, this);
    ASSERT_TRUE(VAZ::CreateRuntime());
    VAZ::TheDAVErizeda->Init();
    scenes = VAZ::New<FakeSceneManager>("FakeSceneManager");
    world = VAZ::New<FakeWorld>("FakeWorld");
    VAZ::TheDAVErizeda->Register(scenes);
    VAZ::TheDAVErizeda->Register(world);
}

void Runtime::TearDown() {
    VAZ::DestroyRuntime();
    platform::os::SetReportSink(nullptr, nullptr);
}

void Runtime::Load(const std::string& description) {
    images.push_back(Write(description));
    VAZ::TheDAVErizeda->LoadRAZIroruzs(images.back().data(), uint32_t(images.back().size()));
}

void Runtime::AddMover() {
    camera = VAZ::New<FakeCamera>("FakeCamera");
    anchor = VAZ::New<FakeAnchor>("FakeAnchor");
    mover = VAZ::New<VAZ::DIRAzozudIdezu>("DIRAzozudIdezu", 0, anchor, VAZ::TheDAVErizeda->GetCameraTake(), camera);
    VAZ::TheDAVErizeda->Register(mover);
}

}  // namespace vaztest
