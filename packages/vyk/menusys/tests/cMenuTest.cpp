// A debug menu's focus rules and its layout, checked polygon by polygon through a recording
// renderer on a 640 x 480 display.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "menusys/tests/MenuRecorder.h"

namespace {

using namespace menutest;

constexpr float kW = 640.0f, kH = 480.0f, kG = 53.0f;

struct Fixture {
    explicit Fixture(const std::vector<std::pair<float, float>>& sizes, int focus = 0, int yOffset = 0) {
        system.Renderer = &draw;
        system.DisplayWidth = 640;
        system.DisplayHeight = 480;
        system.MenuYOffset = yOffset;
        for (const auto& [w, h] : sizes) {
            items.push_back(std::make_unique<SizedItem>(w, h));
            menu.addItem(items.back().get());
        }
        menu.FocusItem = focus;
        menu.MenuSys = &system;
    }
    RecordingDraw draw;
    cMenuSys system;
    TestMenu menu;
    std::vector<std::unique_ptr<SizedItem>> items;
};

void ExpectQuad(const Poly& p, const dizov::tRect& r, const dizov::tRGBA& colour, const char* what) {
    ASSERT_EQ(p.vertices.size(), 4u) << what;
    const float xs[4] = {r.X, r.X + r.W, r.X, r.X + r.W};
    const float ys[4] = {r.Y, r.Y, r.Y + r.H, r.Y + r.H};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(p.vertices[i].x, xs[i]) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(p.vertices[i].y, ys[i]) << what << " vertex " << i;
        EXPECT_EQ(p.vertices[i].z, 0.0f) << what;
        EXPECT_EQ(p.vertices[i].w, 1.0f) << what;
    }
    EXPECT_TRUE(p.colour == colour) << what;
    EXPECT_TRUE(p.identity) << what;
}

// The chevron of an arrow in `r`: six strip vertices in the selected text colour.
void ExpectChevron(const Poly& p, const dizov::tRect& r, bool up, const char* what) {
    ASSERT_EQ(p.vertices.size(), 6u) << what;
    const float x0 = r.X + 6, xm = r.X + r.W / 2, x1 = r.X + r.W - 6;
    const std::pair<float, float> upVerts[6] = {{x0, r.Y + r.H - 4}, {x0, r.Y + r.H - 7}, {xm, r.Y + 6},
                                                {xm, r.Y + 3},       {x1, r.Y + r.H - 4}, {x1, r.Y + r.H - 7}};
    const std::pair<float, float> downVerts[6] = {{x0, r.Y + 3},         {x0, r.Y + 6}, {xm, r.Y + r.H - 7},
                                                  {xm, r.Y + r.H - 4}, {x1, r.Y + 3}, {x1, r.Y + 6}};
    for (int i = 0; i < 6; ++i) {
        const auto& [x, y] = up ? upVerts[i] : downVerts[i];
        EXPECT_FLOAT_EQ(p.vertices[i].x, x) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(p.vertices[i].y, y) << what << " vertex " << i;
        EXPECT_EQ(p.vertices[i].z, 0.0f) << what;
    }
    EXPECT_TRUE(p.colour == cMenuItem::kTextSelectedColor) << what;
    EXPECT_TRUE(p.identity) << what;
}

const dizov::tRect kUpArrow((kW - 22) / 2, 32, 22, 15);
const dizov::tRect kDownArrow((kW - 22) / 2, kH - 15 - 32, 22, 15);

// ---- layout ----

struct LayoutCase {
    const char* name;
    std::vector<std::pair<float, float>> sizes;  // (w, h) of each item
    std::vector<int> inactive;
    int focus;
    int yOffset;
    // The items drawn, in order, with the column's top (before the offset) and the width M.
    std::vector<int> drawn;
    float top;
    float width;
    int topItem;
    bool up, down;
};

std::vector<std::pair<float, float>> Rows(int n, float w, float h) { return std::vector<std::pair<float, float>>(size_t(n), {w, h}); }

const LayoutCase kLayoutCases[] = {
    // Fits: centred on (H - 75) / 2, the widest item sets the column's width, no arrows.
    {"FittingColumnIsCentred", {{100, 20}, {200, 30}, {150, 25}}, {}, 1, 0, {0, 1, 2}, (kH - 75) / 2, 200, 0, false, false},
    // The offset lowers the column and shortens the room it is centred in.
    {"OffsetColumn", {{100, 20}, {200, 30}}, {}, 0, 40, {0, 1}, (kH - 40 - 50) / 2, 200, 0, false, false},
    // Inactive items take no room and are not drawn; the focus index may sit on one.
    {"InactiveItemsTakeNoRoom", {{100, 20}, {300, 40}, {150, 25}}, {1}, 1, 0, {0, 2}, (kH - 45) / 2, 150, 0, false, false},
    // 20 rows of 30 (600 > 480 - 106): focus 15 pulls the window down to start at item 4; items
    // 4 to 15 fit above 480 - 53; both arrows.
    {"ScrollsToTheFocusedItem", Rows(20, 120, 30), {}, 15, 0, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, kG, 120, 4, true, true},
    // The focus at the top: no up arrow, the rest left undrawn below.
    {"ScrollAtTheTop", Rows(20, 120, 30), {}, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, kG, 120, 0, false, true},
    // The focus on the last row: every row after the window's start is drawn, no down arrow.
    {"ScrollAtTheBottom", Rows(20, 120, 30), {}, 19, 0, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, kG, 120, 8, true, false},
    // The focused item is taller than the room: it is drawn all the same, the next one is not.
    {"TallFocusedItemIsDrawn", {{50, 40}, {80, 400}, {60, 20}}, {}, 1, 0, {1}, kG, 80, 1, true, true},
    // A single item taller than the display scrolls (and stays drawn).
    {"ItemTallerThanTheDisplay", {{90, 900}}, {}, 0, 0, {0}, kG, 90, 0, false, false},
    // Lowered by 200, ten rows of 30 no longer fit the 174 left: the window scrolls to the focus
    // (items 5 to 9 in 480 - 200 - 106) instead of centring the column past the bottom.
    {"LoweredColumnScrollsInTheRoomLeft", Rows(10, 120, 30), {}, 9, 200, {5, 6, 7, 8, 9}, kG, 120, 5, true, false},
    // An offset past the display leaves no room: the focused item alone, with both arrows.
    {"OffsetPastTheDisplayStillDrawsTheFocus", Rows(3, 100, 20), {}, 1, 460, {1}, kG, 100, 1, true, true},
};

class MenuLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(MenuLayout, BoxesAndArrowsWhereTheColumnPutsThem) {
    const LayoutCase& c = GetParam();
    Fixture f(c.sizes, c.focus, c.yOffset);
    for (int i : c.inactive) f.items[size_t(i)]->Flags = 0;
    f.menu.FocusItem = c.focus;
    f.menu.render();
    EXPECT_EQ(f.menu.TopItem, c.topItem);
    ASSERT_GE(f.draw.calls.size(), 2u);
    EXPECT_EQ(f.draw.calls.front(), "beginMenu");
    EXPECT_EQ(f.draw.calls.back(), "endMenu");
    const size_t arrows = (c.up ? 2 : 0) + (c.down ? 2 : 0);
    ASSERT_EQ(f.draw.polys.size(), c.drawn.size() + arrows);
    const float x = (kW - c.width) / 2;
    float y = c.top;
    for (size_t k = 0; k < c.drawn.size(); ++k) {
        const int i = c.drawn[k];
        const float h = c.sizes[size_t(i)].second;
        const dizov::tRect r(x, y + float(c.yOffset), c.width, h);
        const std::string what = std::string("item ") + std::to_string(i);
        ExpectQuad(f.draw.polys[k], r, i == c.focus ? cMenuItem::kBoxSelectedColor : cMenuItem::kBoxUnselectedColor,
                   what.c_str());
        ASSERT_EQ(f.items[size_t(i)]->drawn.size(), 1u) << what;
        y += h;
    }
    for (size_t i = 0; i < f.items.size(); ++i) {
        const bool listed = std::find(c.drawn.begin(), c.drawn.end(), int(i)) != c.drawn.end();
        EXPECT_EQ(f.items[i]->drawn.size(), listed ? 1u : 0u) << "item " << i;
    }
    size_t at = c.drawn.size();
    if (c.up) {
        dizov::tRect up = kUpArrow;  // the up arrow moves with the column
        up.Y += float(c.yOffset);
        ExpectQuad(f.draw.polys[at], up, cMenuItem::kBoxSelectedColor, "up arrow box");
        ExpectChevron(f.draw.polys[at + 1], up, true, "up chevron");
        at += 2;
    }
    if (c.down) {
        ExpectQuad(f.draw.polys[at], kDownArrow, cMenuItem::kBoxSelectedColor, "down arrow box");
        ExpectChevron(f.draw.polys[at + 1], kDownArrow, false, "down chevron");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuLayout, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(MenuLayout, WithoutTheBoxSwitchesArrowsStillDrawTheirChevrons) {
    for (bool* sw : {&cMenu::sDrawBoxEnable, &cMenu::sDrawBoxBackground}) {
        Fixture f(Rows(20, 120, 30), 15);
        *sw = false;
        f.menu.render();
        *sw = true;
        ASSERT_EQ(f.draw.polys.size(), 2u) << "only the two chevrons";
        ExpectChevron(f.draw.polys[0], kUpArrow, true, "up chevron");
        ExpectChevron(f.draw.polys[1], kDownArrow, false, "down chevron");
        EXPECT_EQ(f.items[15]->drawn.size(), 1u) << "the items still render";
    }
}

TEST(MenuLayout, SizesThatAreNotNumbersTakeNoRoom) {
    Fixture f({{100, 20}, {std::numeric_limits<float>::quiet_NaN(), -50}, {std::numeric_limits<float>::infinity(), 30}});
    f.menu.render();
    // Widths 100, 0, 0 and heights 20, 0, 30.
    ASSERT_EQ(f.draw.polys.size(), 3u);
    ExpectQuad(f.draw.polys[0], dizov::tRect((kW - 100) / 2, (kH - 50) / 2, 100, 20), cMenuItem::kBoxSelectedColor, "item 0");
    ExpectQuad(f.draw.polys[2], dizov::tRect((kW - 100) / 2, (kH - 50) / 2 + 20, 100, 30), cMenuItem::kBoxUnselectedColor,
               "item 2");
}

TEST(MenuLayout, AnEmptyMenuDrawsNothingButItsBrackets) {
    Fixture f({});
    f.menu.FocusItem = 7;
    f.menu.render();
    EXPECT_EQ(f.draw.calls, (std::vector<std::string>{"beginMenu", "endMenu"}));
}

// ---- focus ----

struct FocusCase {
    const char* name;
    std::vector<bool> focusable;
    int start;
    bool forward;
    int expected;
    std::vector<std::string> oldEvents, newEvents;  // of the start item and the new one
};

const FocusCase kFocusCases[] = {
    {"NextSkipsUnfocusable", {true, false, false, true}, 0, true, 3, {"lose"}, {"gain0"}},
    {"NextWraps", {true, false, true, false}, 2, true, 0, {"lose"}, {"gain0"}},
    {"PrevSkipsAndWraps", {true, true, false, false}, 0, false, 1, {"lose"}, {"gain1"}},
    {"PrevSteps", {true, true, true}, 2, false, 1, {"lose"}, {"gain1"}},
    // Nothing else can take the focus: the index stays and no item hears of it.
    {"NextAloneStays", {true, false, false}, 0, true, 0, {}, {}},
    {"NothingFocusableStays", {false, false, false}, 1, true, 1, {}, {}},
    {"PrevNothingFocusableStays", {false, false, false}, 1, false, 1, {}, {}},
};

class MenuFocus : public testing::TestWithParam<FocusCase> {};

TEST_P(MenuFocus, MovesToTheNextItemThatTakesIt) {
    const FocusCase& c = GetParam();
    Fixture f({});
    for (bool focusable : c.focusable) {
        f.items.push_back(std::make_unique<SizedItem>(10.0f, 10.0f, focusable));
        f.menu.addItem(f.items.back().get());
    }
    f.menu.FocusItem = c.start;
    if (c.forward)
        f.menu.nextFocus();
    else
        f.menu.prevFocus();
    EXPECT_EQ(f.menu.FocusItem, c.expected);
    EXPECT_EQ(f.items[size_t(c.start)]->events, c.expected == c.start ? std::vector<std::string>{} : c.oldEvents);
    if (c.expected != c.start) {
        EXPECT_EQ(f.items[size_t(c.expected)]->events, c.newEvents);
    }
    for (size_t i = 0; i < f.items.size(); ++i) {
        if (int(i) != c.start && int(i) != c.expected) {
            EXPECT_TRUE(f.items[i]->events.empty()) << "item " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuFocus, testing::ValuesIn(kFocusCases),
                         [](const testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

TEST(MenuFocus, WithoutItemsNothingMovesAndCancelStillLeaves) {
    Fixture f({});
    f.menu.FocusItem = 3;
    f.menu.nextFocus();
    f.menu.prevFocus();
    f.menu.checkFocus();
    EXPECT_EQ(f.menu.getFocusItem(), nullptr);
    EXPECT_EQ(f.menu.input(kMenuKeyDown), MIR_None);
    EXPECT_EQ(f.menu.input(kMenuKeyCancel), MIR_PopMenu);
    EXPECT_EQ(f.menu.input(kMenuKeyBack), MIR_PopMenu);
}

TEST(MenuFocus, AFocusIndexPastTheItemsIsBroughtInRange) {
    Fixture f({{10, 10}, {10, 10}, {10, 10}});
    f.menu.FocusItem = 50;
    EXPECT_EQ(f.menu.getFocusItem(), f.items[2].get());
    f.menu.FocusItem = -4;
    f.menu.nextFocus();
    EXPECT_EQ(f.menu.FocusItem, 1) << "from item 0";
    f.menu.FocusItem = 9;
    f.menu.render();
    EXPECT_EQ(f.items[2]->drawn.size(), 1u);
    EXPECT_TRUE(f.items[2]->isFocused());
}

TEST(MenuFocus, CheckFocusLeavesAnItemThatCannotTakeIt) {
    Fixture f({{10, 10}, {10, 10}, {10, 10}});
    f.items[0]->focusable = false;
    f.menu.checkFocus();
    EXPECT_EQ(f.menu.FocusItem, 1);
    f.items[1]->Flags = 0;  // inactive items cannot take the focus either
    f.menu.checkFocus();
    EXPECT_EQ(f.menu.FocusItem, 2);
}

TEST(MenuFocus, GainingTheFocusPastTheLastItemFocusesTheLast) {
    Fixture f({{10, 10}, {10, 10}, {10, 10}});
    cMenuSys other;
    f.menu.MenuSys = nullptr;
    f.menu.FocusItem = 8;
    f.menu.onGainFocus(&other);
    EXPECT_EQ(f.menu.MenuSys, &other);
    EXPECT_EQ(f.menu.FocusItem, 2);
    EXPECT_EQ(f.items[2]->events, std::vector<std::string>{"gain2"});
    f.menu.onLoseFocus();
    EXPECT_EQ(f.menu.MenuSys, nullptr);
    EXPECT_EQ(f.items[2]->events, (std::vector<std::string>{"gain2", "lose"}));
}

TEST(MenuInput, NextAndPreviousAreTheMenusOwnOtherAnswersGoOn) {
    Fixture f({{10, 10}, {10, 10}, {10, 10}});
    const struct {
        tMenuKeys key;
        tMIR answer;  // the focused item's
        tMIR result;
        int focus;
    } steps[] = {
        {kMenuKeyDown, MIR_None, MIR_None, 1}, {kMenuKeyDown, MIR_None, MIR_None, 2},
        {kMenuKeyDown, MIR_None, MIR_None, 0}, {kMenuKeyUp, MIR_None, MIR_None, 2},
        {kMenuKeySelect, MIR_ExitMenu, MIR_ExitMenu, 2}, {kMenuKeyLeft, MIR_ExitMenuNoPop, MIR_ExitMenuNoPop, 2},
        {kMenuKeyCancel, MIR_None, MIR_PopMenu, 2}, {kMenuKeyRight, MIR_NextItem, MIR_None, 0},
    };
    for (const auto& s : steps) {
        for (auto& item : f.items) item->answer = s.answer;
        EXPECT_EQ(f.menu.input(s.key), s.result) << int(s.key);
        EXPECT_EQ(f.menu.FocusItem, s.focus) << int(s.key);
    }
    EXPECT_EQ(f.items[2]->keys.size(), 5u) << "every key went to the focused item";
}

TEST(MenuItems, AMenuHoldsNinetyItems) {
    TestMenu menu;
    std::vector<std::unique_ptr<SizedItem>> items;
    for (int i = 0; i < 91; ++i) items.push_back(std::make_unique<SizedItem>(1.0f, 1.0f, true, i));
    for (int i = 0; i < 90; ++i) ASSERT_TRUE(menu.addItem(items[size_t(i)].get()));
    EXPECT_FALSE(menu.addItem(items[90].get()));
    EXPECT_EQ(menu.NumItems, 90);
    EXPECT_EQ(items[90]->Menu, nullptr);
    EXPECT_FALSE(menu.addItem(items[3].get())) << "twice";
    EXPECT_FALSE(menu.addItem(nullptr));
    menu.clearItems();
    EXPECT_EQ(menu.NumItems, 0);
    EXPECT_TRUE(menu.addItem(items[90].get()));
}

}  // namespace
