// The debug menus under any key sequence, item count (0 to 90), item size and display: the focus
// stays on an item, every polygon drawn is a finite strip of 4 or 6 vertices, the focused item
// of a shown column is drawn, and the pause state is held exactly while a menu shows.
//
// Input: byte 0 the item count (mod 91), then 5 bytes an item (width and height as 16-bit
// values, some of them special: NaN, infinite, negative, huge; a flags byte: active, focusable),
// then one byte an operation until the end.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "menusys/tests/MenuRecorder.h"

namespace {

using namespace menutest;

float Size(uint16_t raw) {
    switch (raw >> 12) {
    case 0xF: return std::nanf("");
    case 0xE: return INFINITY;
    case 0xD: return -float(raw & 0xFFF);
    case 0xC: return float(raw & 0xFFF) * 1.0e6f;
    default: return float(raw & 0x3FF);
    }
}

// A broken property names its line before the abort, so a saved input says what it broke.
void CheckAt(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "MenuSysFuzz: the check at line %d does not hold\n", line);
    std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

void CheckPolys(const RecordingDraw& draw) {
    for (const Poly& p : draw.polys) {
        Check(p.vertices.size() == 4 || p.vertices.size() == 6);
        Check(p.identity);
        for (const cMenuDraw::tVertex& v : p.vertices) Check(std::isfinite(v.x) && std::isfinite(v.y) && v.z == 0.0f && v.w == 1.0f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int count = data[0] % (cMenu::kMaxItems + 1);
    size_t at = 1;
    std::vector<std::unique_ptr<SizedItem>> items;
    CountingPause pause;
    RecordingDraw draw;
    TestMenu menu, other;
    SizedItem otherItem(40.0f, 20.0f);
    other.addItem(&otherItem);
    for (int i = 0; i < count && at + 5 <= size; ++i, at += 5) {
        const uint16_t w = uint16_t(data[at] | data[at + 1] << 8), h = uint16_t(data[at + 2] | data[at + 3] << 8);
        items.push_back(std::make_unique<SizedItem>(Size(w), Size(h), (data[at + 4] & 2) != 0, i));
        items.back()->Flags = data[at + 4] & 1;
        Check(menu.addItem(items.back().get()));
    }
    ScriptedInput keys({});
    {
        cMenuSys system;
        system.Renderer = &draw;
        system.PauseManager = &pause;
        system.DisplayWidth = 640;
        system.DisplayHeight = 480;
        system.setInput(1, &keys);
        system.push(&menu);
        for (; at < size; ++at) {
            const uint8_t op = data[at];
            switch (op >> 5) {
            case 0:
            case 1:
            case 2: {  // a key through the system (11 keys and none)
                keys.keys.assign(1, tMenuKeys(int(op % 12) - 1));
                keys.at = 0;
                system.update();
                break;
            }
            case 3: menu.FocusItem = int(op & 0x1F) * 4 - 20; break;  // also out of range
            case 4:
                if (op & 1) system.push(&other); else system.pop();
                break;
            case 5:
                if (op & 1) system.show(); else if (op & 2) system.hide(); else system.push(&menu);
                break;
            case 6: system.MenuYOffset = int(op & 0x1F) * 20 - 100; break;
            default: {
                system.DisplayHeight = 100ul + (op & 0x1F) * 40ul;
                draw.clear();
                for (auto& item : items) item->drawn.clear();
                if (system.isActive()) system.render();
                CheckPolys(draw);
                // A shown column draws its focused item, wherever it falls.
                if (system.getActiveMenu() == &menu && system.isActive() && menu.NumItems > 0) {
                    SizedItem* focused = items[size_t(menu.FocusItem)].get();
                    Check(!focused->isActive() || focused->drawn.size() == 1);
                }
                break;
            }
            }
            if (menu.NumItems > 0 && system.getActiveMenu() == &menu) {
                menu.checkFocus();
                Check(menu.FocusItem >= 0 && menu.FocusItem < menu.NumItems);
            }
            Check(pause.held() == (system.isActive() ? 1 : 0));
        }
    }
    Check(pause.held() == 0);
    return 0;
}
