// The debug menu system: its start values, the stack of menus with their focus calls and the
// one pause state they hold, the keys read from its two sources, and the item kinds.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "menusys/tests/MenuRecorder.h"

namespace {

using namespace menutest;

TEST(MenuSys, StartsWithItsInitValues) {
    cMenuSys system;
    EXPECT_EQ(system.MenuDepth, 0);
    EXPECT_EQ(system.Key, kMenuKeyNull);
    EXPECT_EQ(system.VKey, -1);
    EXPECT_EQ(system.AsciiKey, -1);
    EXPECT_EQ(system.Active, 0);
    EXPECT_EQ(system.Disable, 0);
    EXPECT_EQ(system.Font, nullptr);
    EXPECT_EQ(system.Renderer, nullptr);
    EXPECT_EQ(system.PauseManager, nullptr);
    EXPECT_EQ(system.Inputs[0], nullptr);
    EXPECT_EQ(system.Inputs[1], nullptr);
    EXPECT_EQ(system.MenuYOffset, 0);
    EXPECT_FLOAT_EQ(system.FontScale.x, 0.85f);
    EXPECT_FLOAT_EQ(system.FontScale.y, 0.85f);
    EXPECT_EQ(system.DisplayWidth, 1280u);
    EXPECT_EQ(system.DisplayHeight, 720u);
    EXPECT_EQ(system.mNumFramesActive, 0u);
    EXPECT_FALSE(system.isActive());
    EXPECT_EQ(system.getActiveMenu(), nullptr);
    EXPECT_EQ(cMenuSys::kScreenGapY, 53);
}

struct Stack {
    Stack() {
        system.PauseManager = &pause;
        system.Renderer = &draw;
        for (int i = 0; i < 17; ++i) {
            menus.push_back(std::make_unique<TestMenu>());
            items.push_back(std::make_unique<SizedItem>(10.0f, 10.0f));
            menus.back()->addItem(items.back().get());
        }
    }
    CountingPause pause;
    RecordingDraw draw;
    std::vector<std::unique_ptr<SizedItem>> items;
    std::vector<std::unique_ptr<TestMenu>> menus;
    cMenuSys system;  // last: destroyed first, with menus still open
};

TEST(MenuSys, PushAndPopMoveTheFocusAndHoldOnePauseState) {
    Stack s;
    TestMenu& a = *s.menus[0];
    TestMenu& b = *s.menus[1];
    ASSERT_TRUE(s.system.push(&a));
    EXPECT_TRUE(s.system.isActive());
    EXPECT_EQ(s.system.getActiveMenu(), &a);
    EXPECT_EQ(a.MenuSys, &s.system);
    EXPECT_EQ(s.pause.added, 1);
    ASSERT_TRUE(s.system.push(&b));
    EXPECT_EQ(a.MenuSys, nullptr) << "covered";
    EXPECT_EQ(b.MenuSys, &s.system);
    EXPECT_EQ(s.pause.added, 1) << "one pause for the whole stack";
    EXPECT_EQ(a.events, (std::vector<std::string>{"gain", "lose"}));
    s.system.pop();
    EXPECT_EQ(b.MenuSys, nullptr) << "a menu popped while focused loses its system";
    EXPECT_EQ(a.MenuSys, &s.system);
    EXPECT_EQ(a.events, (std::vector<std::string>{"gain", "lose", "gain"}));
    EXPECT_EQ(s.pause.held(), 1);
    s.system.pop();
    EXPECT_FALSE(s.system.isActive());
    EXPECT_EQ(s.pause.held(), 0);
    EXPECT_EQ(s.pause.removed, 1);
    s.system.pop();  // nothing left
    EXPECT_EQ(s.pause.removed, 1);
}

TEST(MenuSys, RefusesASeventeenthMenuANullOneAndOneAlreadyOpen) {
    Stack s;
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(s.system.push(s.menus[size_t(i)].get())) << i;
    EXPECT_FALSE(s.system.push(s.menus[16].get()));
    EXPECT_EQ(s.menus[16]->MenuSys, nullptr);
    EXPECT_EQ(s.system.MenuDepth, 16);
    EXPECT_EQ(s.system.getActiveMenu(), s.menus[15].get());
    EXPECT_FALSE(s.system.push(nullptr));
    s.system.pop();
    EXPECT_FALSE(s.system.push(s.menus[3].get())) << "already on the stack";
    EXPECT_EQ(s.system.MenuDepth, 15);
}

// Every way out gives the pause state back exactly once.
TEST(MenuSys, EveryWayOutRemovesThePauseState) {
    const struct {
        const char* name;
        void (*close)(Stack&);
    } ways[] = {
        {"pop twice", [](Stack& s) { s.system.pop(), s.system.pop(); }},
        {"exit", [](Stack& s) { s.system.exit(); }},
        {"hide", [](Stack& s) { s.system.hide(); }},
        {"menus destroyed", [](Stack& s) { s.menus[1].reset(), s.menus[0].reset(); }},
        {"covered menu destroyed, then pop", [](Stack& s) { s.menus[0].reset(), s.system.pop(); }},
        {"select answers exit", [](Stack& s) {
             s.items[1]->answer = MIR_ExitMenu;
             ScriptedInput keys({kMenuKeySelect});
             s.system.setInput(0, &keys);
             s.system.update();
             s.system.clearInputs();
         }},
    };
    for (const auto& way : ways) {
        Stack s;
        s.system.push(s.menus[0].get());
        s.system.push(s.menus[1].get());
        way.close(s);
        EXPECT_FALSE(s.system.isActive()) << way.name;
        EXPECT_EQ(s.pause.added, 1) << way.name;
        EXPECT_EQ(s.pause.removed, 1) << way.name;
    }
    // The game going away with menus open.
    CountingPause pause;
    {
        TestMenu menu;
        cMenuSys system;
        system.PauseManager = &pause;
        system.push(&menu);
        EXPECT_EQ(pause.held(), 1);
    }
    EXPECT_EQ(pause.held(), 0);
    EXPECT_EQ(pause.removed, 1);
}

TEST(MenuSys, AHiddenStackComesBackWithItsFocus) {
    Stack s;
    s.system.push(s.menus[0].get());
    s.system.hide();
    EXPECT_FALSE(s.system.isActive());
    EXPECT_EQ(s.system.MenuDepth, 1);
    s.system.show();
    EXPECT_TRUE(s.system.isActive());
    EXPECT_EQ(s.pause.held(), 1);
    EXPECT_EQ(s.pause.added, 2);
    EXPECT_EQ(s.menus[0]->MenuSys, &s.system);
    s.system.exit();
    s.system.show();  // nothing to show
    EXPECT_FALSE(s.system.isActive());
}

TEST(MenuSys, ACoveredMenuDestroyedLeavesTheStack) {
    Stack s;
    s.system.push(s.menus[0].get());
    s.system.push(s.menus[1].get());
    s.system.push(s.menus[2].get());
    s.menus[1].reset();
    EXPECT_EQ(s.system.MenuDepth, 2);
    s.system.pop();
    EXPECT_EQ(s.system.getActiveMenu(), s.menus[0].get());
    EXPECT_EQ(s.menus[0]->MenuSys, &s.system);
}

TEST(MenuSys, RenderBracketsTheActiveMenu) {
    Stack s;
    s.system.DisplayWidth = 640;
    s.system.DisplayHeight = 480;
    s.system.push(s.menus[0].get());
    s.system.push(s.menus[1].get());
    s.system.render();
    EXPECT_EQ(s.draw.calls, (std::vector<std::string>{"beginRender", "beginMenu", "poly4", "endMenu", "endRender"}));
    EXPECT_EQ(s.items[0]->drawn.size(), 0u) << "the covered menu is not drawn";
    EXPECT_EQ(s.items[1]->drawn.size(), 1u);
}

// Keys come from the first active source that has one; the top menu's answer is acted on.
TEST(MenuSys, UpdateReadsOneKeyAndActsOnTheAnswer) {
    Stack s;
    auto second = std::make_unique<SizedItem>(10.0f, 10.0f);
    s.menus[1]->addItem(second.get());
    ScriptedInput idle({}, true);
    ScriptedInput unplugged({kMenuKeyCancel, kMenuKeyCancel}, false);
    ScriptedInput pad({kMenuKeyDown, kMenuKeyNull, kMenuKeyLeftShift, kMenuKeyCancel, kMenuKeyCancel});
    s.system.setInput(0, &unplugged);
    s.system.setInput(1, &pad);
    EXPECT_FALSE(s.system.setInput(2, &idle));
    s.system.update();  // nothing open: no key read
    EXPECT_EQ(pad.at, 0u);
    s.system.push(s.menus[0].get());
    s.system.push(s.menus[1].get());
    const struct {
        tMenuKeys key;
        int depth;
        int focus;  // of the top menu
    } steps[] = {
        {kMenuKeyDown, 2, 1}, {kMenuKeyNull, 2, 1}, {kMenuKeyLeftShift, 2, 1}, {kMenuKeyCancel, 1, 0}, {kMenuKeyCancel, 0, 0},
    };
    for (const auto& step : steps) {
        s.system.update();
        EXPECT_EQ(s.system.Key, step.key);
        EXPECT_EQ(s.system.MenuDepth, step.depth);
        if (cMenu* top = s.system.getActiveMenu()) {
            EXPECT_EQ(top->FocusItem, step.focus);
        }
        pad.Next();
    }
    EXPECT_EQ(s.pause.held(), 0);
    EXPECT_EQ(s.items[1]->keys, (std::vector<tMenuKeys>{kMenuKeyDown}));
    EXPECT_EQ(second->keys, (std::vector<tMenuKeys>{kMenuKeyLeftShift, kMenuKeyCancel}));
}

TEST(MenuSys, ADisabledSystemReadsNoKeys) {
    Stack s;
    ScriptedInput pad({kMenuKeyCancel});
    s.system.setInput(0, &pad);
    s.system.push(s.menus[0].get());
    s.system.Disable = 1;
    s.system.update();
    EXPECT_EQ(s.system.MenuDepth, 1);
    s.system.Disable = 0;
    s.system.update();
    EXPECT_EQ(s.system.MenuDepth, 0);
}

TEST(MenuSys, ExitKeepingTheStackHidesIt) {
    Stack s;
    s.items[0]->answer = MIR_ExitMenuNoPop;
    ScriptedInput pad({kMenuKeySelect});
    s.system.setInput(0, &pad);
    s.system.push(s.menus[0].get());
    s.system.update();
    EXPECT_FALSE(s.system.isActive());
    EXPECT_EQ(s.system.MenuDepth, 1);
    EXPECT_EQ(s.pause.held(), 0);
}

// ---- the item kinds ----

struct Items {
    Items() {
        system.DisplayWidth = 640;
        system.DisplayHeight = 480;
        system.Renderer = &draw;
    }
    RecordingDraw draw;
    TestMenu menu;
    cMenuSys system;
};

TEST(MenuItemKinds, AnEnumStepsThroughItsTagsBothWays) {
    Items m;
    static const tEnumMenuItemTag kTags[] = {{"OFF", 0}, {"LOW", 5}, {"HIGH", 9}};
    int value = 5;
    cEnumMenuItem item("Level", kTags, 3, &value);
    m.menu.addItem(&item);
    const struct {
        tMenuKeys key;
        int value;
    } steps[] = {{kMenuKeyRight, 9}, {kMenuKeyRight, 0}, {kMenuKeyLeft, 9}, {kMenuKeySelect, 0}, {kMenuKeyUp, 0}};
    for (const auto& step : steps) {
        item.input(step.key);
        EXPECT_EQ(value, step.value) << int(step.key);
    }
    EXPECT_EQ(m.menu.changes.size(), 4u);
    value = 77;  // no tag has it: the next step starts from the first tag
    EXPECT_EQ(item.tagIndex(), -1);
    item.input(kMenuKeyLeft);
    EXPECT_EQ(value, 0);
    cEnumMenuItem empty("Nothing", nullptr, 4, &value);
    EXPECT_EQ(empty.NumTags, 0);
    EXPECT_EQ(empty.input(kMenuKeyRight), MIR_None);
}

TEST(MenuItemKinds, ADynamicEnumWrapsWithinItsMaximum) {
    Items m;
    int value = 0;
    cDynamicEnumMenuItem item(
        "Slot", &value, 3, [](void* ctx, int v, char* out, int size) { std::snprintf(out, size_t(size), "%s%d", static_cast<const char*>(ctx), v); },
        const_cast<char*>("#"));
    m.menu.addItem(&item);
    item.input(kMenuKeyLeft);
    EXPECT_EQ(value, 2);
    item.input(kMenuKeyRight);
    EXPECT_EQ(value, 0);
    value = 40;  // out of range: back to 0 before the step
    item.input(kMenuKeyRight);
    EXPECT_EQ(value, 1);
    cDynamicEnumMenuItem none("None", &value, 0, nullptr, nullptr);
    EXPECT_EQ(none.input(kMenuKeyRight), MIR_None);
    EXPECT_EQ(value, 1);
    // Without a font a row measures 8 pixels a character: "Slot  #1".
    const dizov::tRect r = item.getRect();
    EXPECT_FLOAT_EQ(r.W, 8.0f * 8 + 2 * cMenuItem::kPadX);
    EXPECT_FLOAT_EQ(r.H, cMenuItem::kFallbackLineHeight + 2 * cMenuItem::kPadY + cMenuItem::kGapY);
}

TEST(MenuItemKinds, ACommandRunsTheMenusCommandWithItsArgument) {
    Items m;
    cCommandMenuItem go("Go there", 42);
    m.menu.addItem(&go);
    m.menu.commandAnswer = MIR_ExitMenu;
    EXPECT_EQ(m.menu.input(kMenuKeySelect), MIR_ExitMenu);
    ASSERT_EQ(m.menu.commands.size(), 1u);
    EXPECT_EQ(m.menu.commands[0].item, &go);
    EXPECT_EQ(m.menu.commands[0].arg, 42);
    EXPECT_EQ(m.menu.input(kMenuKeyBack), MIR_PopMenu);
    cCommandMenuItem loose("Alone", 1);
    EXPECT_EQ(loose.input(kMenuKeySelect), MIR_None) << "outside a menu";
}

TEST(MenuItemKinds, SpacesAndLabelsTakeNoFocus) {
    Items m;
    cNullMenuItem title("TITLE");
    cSpaceMenuItem gap(12);
    cSpaceMenuItem negative(-5);
    cCommandMenuItem first("First", 1);
    for (cMenuItem* item : std::initializer_list<cMenuItem*>{&title, &gap, &negative, &first}) m.menu.addItem(item);
    m.menu.onGainFocus(&m.system);
    EXPECT_EQ(m.menu.getFocusItem(), &first);
    EXPECT_FLOAT_EQ(gap.getRect().H, 12.0f);
    EXPECT_FLOAT_EQ(negative.getRect().H, 0.0f);
    // The label and the command draw their boxes; the gaps draw nothing.
    m.menu.render();
    EXPECT_EQ(m.draw.polys.size(), 2u);
    ASSERT_EQ(m.draw.polys.size(), 2u);
    EXPECT_TRUE(m.draw.polys[0].colour == cMenuItem::kBoxUnselectedColor);
    EXPECT_TRUE(m.draw.polys[1].colour == cMenuItem::kBoxSelectedColor);
    // A box leaves its row's last two pixels free, so rows stand apart.
    const float rowH = title.getRect().H;
    EXPECT_FLOAT_EQ(m.draw.polys[0].vertices[2].y - m.draw.polys[0].vertices[0].y, rowH - cMenuItem::kGapY);
}

TEST(MenuItemKinds, TextsAreCutToTheirBuffers) {
    const std::string lengthy(300, 'x');
    cCommandMenuItem command(lengthy.c_str(), 0);
    command.setState(lengthy.c_str());
    EXPECT_EQ(std::strlen(command.Caption), size_t(cMenuItem::kCaptionChars - 1));
    EXPECT_EQ(std::strlen(command.State), size_t(cMenuItem::kStateChars - 1));
    cNullMenuItem label(nullptr, nullptr);
    EXPECT_STREQ(label.Caption, "");
    // Caption, two spaces and the state, all measured.
    const dizov::tRect r = command.getRect();
    EXPECT_FLOAT_EQ(r.W, 8.0f * (cMenuItem::kCaptionChars - 1 + 2 + cMenuItem::kStateChars - 1) + 2 * cMenuItem::kPadX);
}

}  // namespace
