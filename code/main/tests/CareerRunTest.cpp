// The career end to end on the demo disc: the controller-scheme screen over the game when the
// Nunchuk is pulled mid-ride. Frames are told apart by what they show, never by when they came.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "tests/support/TestPlatform.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;
using corvalo::tools::tpl::Image;

using corvalo::test::At;
using corvalo::test::DarkBlue;
using corvalo::test::Orange;

size_t Find(const std::string& log, const std::string& what, size_t from = 0) { return log.find(what, from); }

// The controller-scheme panel over the game: its inside dark blue, its heading's bar orange and the
// world around it.
bool SchemePanelShown(const Image& f) {
    return DarkBlue(At(f, 200, 300)) && DarkBlue(At(f, 540, 300)) && Orange(At(f, 190, 140)) && !DarkBlue(At(f, 60, 420));
}

// A new profile's first ride starts with the Nunchuk in: the game takes that scheme once its pads
// hold a sample (read before, they name no extension, and the screen would open at the start).
// Pulled well after the intro's call, the scheme screen opens over the game, and A rides on.
TEST(CorvaloCareer, APulledNunchukOpensTheSchemeScreenAndANewProfileStartsWithoutIt) {
    const fs::path dir = corvalo::test::DiscPath() / "career-scheme";
    std::string log;
    std::vector<Image> shown;
    corvalo::test::RunFresh(dir, "--start-game",
                            "0ms 0 connect nunchuk\n1900f 0 extension none\n2300f 0 press a\n+100ms 0 release a\n", 2500,
                            log, shown);
    if (HasFatalFailure()) return;
    const size_t taken = Find(log, "FrontEnd: control scheme ");
    ASSERT_NE(taken, std::string::npos) << log;
    EXPECT_EQ(log.compare(taken, 26, "FrontEnd: control scheme 1"), 0) << "the Nunchuk's scheme, not the Remote's";
    const size_t rang = Find(log, "IncomingCallManager: call 0 (\"kelvo_1_1\") rings");
    ASSERT_NE(rang, std::string::npos) << "the scheme screen held the ride before the intro's call\n" << log;
    const std::string opens = "FrontEnd: in-game screen \"fe/main/G44_ControllerScheme\" opens, the game paused";
    const size_t opened = Find(log, opens);
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_GT(opened, rang) << "opened before the Nunchuk was pulled";
    EXPECT_EQ(Find(log, opens, opened + 1), std::string::npos) << "opened twice";
    EXPECT_EQ(Find(log, "has no in-game screen"), std::string::npos) << log;
    ASSERT_FALSE(shown.empty());
    size_t panel = shown.size();
    for (size_t i = 0; i < shown.size() && panel == shown.size(); ++i)
        if (SchemePanelShown(shown[i])) panel = i;
    ASSERT_LT(panel, shown.size()) << "no frame shows the scheme panel";
    EXPECT_FALSE(SchemePanelShown(shown.back())) << "A did not close it";
}

}  // namespace
