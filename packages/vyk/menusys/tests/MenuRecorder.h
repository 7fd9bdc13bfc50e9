#pragma once
// Doubles of the debug menus' services: a renderer that records every call and polygon, an item
// of a given size that records its focus calls, a key source playing a list of keys, a pause
// service counting its states, and a menu that records its commands.

#include <string>
#include <vector>

#include "menusys/cMenu.h"
#include "menusys/cMenuDraw.h"
#include "menusys/cMenuInput.h"
#include "menusys/cMenuPause.h"
#include "menusys/cMenuSys.h"

namespace menutest {

struct Poly {
    std::vector<cMenuDraw::tVertex> vertices;
    dizov::tRGBA colour;
    bool identity = false;
};

class RecordingDraw : public cMenuDraw {
public:
    void beginRender() override { calls.push_back("beginRender"); }
    void endRender() override { calls.push_back("endRender"); }
    void beginMenu() override { calls.push_back("beginMenu"); }
    void endMenu() override { calls.push_back("endMenu"); }
    void drawPoly(int count, const tVertex* vertices, const dizov::tRGBA& colour, const tMatrix& matrix) override {
        calls.push_back("poly" + std::to_string(count));
        Poly p;
        p.vertices.assign(vertices, vertices + count);
        p.colour = colour;
        const float* m = &matrix.xAxis.x;
        p.identity = true;
        for (int i = 0; i < 16; ++i) p.identity = p.identity && m[i] == (i % 5 == 0 ? 1.0f : 0.0f);
        polys.push_back(p);
    }
    void clear() {
        calls.clear();
        polys.clear();
    }

    std::vector<std::string> calls;
    std::vector<Poly> polys;
};

// An item of a fixed size; it draws its rectangle as a box (selected while focused).
class SizedItem : public cMenuItem {
public:
    SizedItem(float w, float h, bool focusable = true, int id = 0) : cMenuItem(id), w(w), h(h), focusable(focusable) {}
    bool canFocus() override { return focusable && isActive(); }
    dizov::tRect getRect() override { return {0.0f, 0.0f, w, h}; }
    void render(const dizov::tRect& rect) override {
        drawn.push_back(rect);
        if (Menu) Menu->drawBox(rect, isFocused());
    }
    void onGainFocus(int direction) override { events.push_back("gain" + std::to_string(direction)); }
    void onLoseFocus() override { events.push_back("lose"); }
    tMIR input(tMenuKeys key) override {
        keys.push_back(key);
        return answer != MIR_None ? answer : cMenuItem::input(key);
    }

    float w, h;
    bool focusable;
    tMIR answer = MIR_None;  // what every key answers, when set
    std::vector<dizov::tRect> drawn;
    std::vector<std::string> events;
    std::vector<tMenuKeys> keys;
};

class TestMenu : public cMenu {
public:
    tMIR onCommand(cMenuItem* item, int arg) override {
        commands.push_back({item, arg});
        return commandAnswer;
    }
    void onChange(cMenuItem* item) override { changes.push_back(item); }
    void onGainFocus(cMenuSys* system) override {
        events.push_back("gain");
        cMenu::onGainFocus(system);
    }
    void onLoseFocus() override {
        events.push_back("lose");
        cMenu::onLoseFocus();
    }

    struct Command {
        cMenuItem* item;
        int arg;
    };
    std::vector<Command> commands;
    std::vector<cMenuItem*> changes;
    std::vector<std::string> events;
    tMIR commandAnswer = MIR_None;
};

class CountingPause : public cMenuPause {
public:
    void AddMenuPauseState() override { ++added; }
    void RemoveMenuPauseState() override { ++removed; }
    int held() const { return added - removed; }
    int added = 0, removed = 0;
};

// One key per update; kMenuKeyNull updates give nothing.
class ScriptedInput : public cMenuInput {
public:
    explicit ScriptedInput(std::vector<tMenuKeys> keys, bool active = true) : keys(std::move(keys)), active(active) {}
    bool IsActive() override { return active; }
    int GetMenuKeyValue() override {
        const tMenuKeys k = Current();
        return k >= kMenuKeySelect ? k : kMenuKeyNull;
    }
    float GetLeft() override { return Current() == kMenuKeyLeft ? 1.0f : 0.0f; }
    float GetRight() override { return Current() == kMenuKeyRight ? 1.0f : 0.0f; }
    float GetUp() override { return Current() == kMenuKeyUp ? 1.0f : 0.0f; }
    float GetDown() override { return Current() == kMenuKeyDown ? 1.0f : 0.0f; }
    bool GetLeftShift() override { return Current() == kMenuKeyLeftShift; }
    bool GetRightShift() override { return Current() == kMenuKeyRightShift; }
    void Next() { ++at; }  // the next update's key

    std::vector<tMenuKeys> keys;
    bool active;
    size_t at = 0;

private:
    tMenuKeys Current() const { return at < keys.size() ? keys[at] : kMenuKeyNull; }
};

}  // namespace menutest
