#include "ovo/OvoMemberIndices.h"

#include <algorithm>
#include <cstring>

namespace {

struct WordTable {
    OvoMemberWord* words;
    size_t count;
    size_t minLength, maxLength;
    bool sorted;
};

bool Less(const OvoMemberWord& a, const OvoMemberWord& b) { return std::strcmp(a.name, b.name) < 0; }

// Sorts once on first use (under the runtime lock, like every caller) and fixes the length range.
const OvoMemberWord* Find(WordTable& table, const char* text, size_t length) {
    if (!text) return nullptr;
    if (!table.sorted) {
        std::sort(table.words, table.words + table.count, Less);
        table.minLength = SIZE_MAX;
        table.maxLength = 0;
        for (size_t i = 0; i < table.count; ++i) {
            const size_t n = std::strlen(table.words[i].name);
            table.minLength = std::min(table.minLength, n);
            table.maxLength = std::max(table.maxLength, n);
        }
        table.sorted = true;
    }
    if (length < table.minLength || length > table.maxLength) return nullptr;
    size_t lo = 0, hi = table.count;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const OvoMemberWord& w = table.words[mid];
        int c = std::strncmp(w.name, text, length);
        if (c == 0) c = w.name[length] == 0 ? 0 : 1;  // the word is longer than the text
        if (c == 0) return &w;
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}

#define OVO_TABLE(Index, ...)                                                              \
    OvoMemberWord s##Index##Words[] = {__VA_ARGS__};                                       \
    WordTable s##Index = {s##Index##Words, sizeof(s##Index##Words) / sizeof(OvoMemberWord), 0, 0, false};

OVO_TABLE(Object, {"_target", 1}, {"this", 2}, {"_root", 3}, {"Key", 4}, {"Math", 5}, {"_level0", 6}, {"_level1", 7},
          {"_level2", 8}, {"_level3", 9}, {"_level4", 10}, {"_level5", 11}, {"_level6", 12}, {"_level7", 13},
          {"_level8", 14}, {"_level9", 15}, {"_parent", 16}, {"extern", 17}, {"super", 18}, {"_global", 19},
          {"Mouse", 20}, {"_level10", 21}, {"_level11", 22}, {"_level12", 23}, {"_level13", 24}, {"_level14", 25},
          {"_level15", 26}, {"_level16", 27}, {"_level17", 28}, {"_level18", 29}, {"_level19", 30},
          {"_level20", 31}, {"_level21", 32}, {"_level22", 33}, {"_level23", 34}, {"_level24", 35},
          {"String", 36}, {"Stage", 37}, {"AlternateInput", 38})

OVO_TABLE(Key, {"BACKSPACE", 1}, {"CAPSLOCK", 2}, {"CONTROL", 3}, {"DELETEKEY", 4}, {"DOWN", 5}, {"END", 6},
          {"ENTER", 7}, {"ESCAPED", 8}, {"HOME", 9}, {"INSERT", 10}, {"LEFT", 11}, {"PGDN", 12}, {"PGUP", 13},
          {"RIGHT", 14}, {"SHIFT", 15}, {"SPACE", 16}, {"TAB", 17}, {"UP", 18}, {"isDown", 100},
          {"isToggled", 101}, {"getCode", 102}, {"getController", 103}, {"addListener", 104},
          {"removeListener", 105}, {"getAnalogStickInfo", 106}, {"getAscii", 107}, {"getAnalogTriggerInfo", 108})

OVO_TABLE(Math, {"sin", 1}, {"cos", 2}, {"atan2", 3}, {"round", 4}, {"min", 5}, {"max", 6}, {"abs", 7}, {"acos", 8},
          {"asin", 9}, {"atan", 10}, {"ceil", 11}, {"exp", 12}, {"floor", 13}, {"log", 14}, {"pow", 15},
          {"random", 16}, {"sqrt", 17}, {"tan", 18})

OVO_TABLE(LoadVars, {"load", 1}, {"send", 2}, {"sendAndLoad", 3}, {"getBytesTotal", 4}, {"getBytesLoaded", 5},
          {"loaded", 6}, {"toString", 7}, {"contentType", 8})

OVO_TABLE(TextFormat, {"align", 1}, {"blockIndent", 2}, {"bold", 3}, {"bullet", 4}, {"color", 5}, {"font", 6},
          {"indent", 7}, {"italic", 8}, {"leading", 9}, {"leftMargin", 10}, {"rightMargin", 11}, {"tabStops", 12},
          {"target", 13}, {"size", 14}, {"underline", 15}, {"url", 16})

OVO_TABLE(Array, {"length", 1}, {"concat", 2}, {"join", 3}, {"pop", 4}, {"push", 5}, {"shift", 6}, {"unshift", 7},
          {"reverse", 8}, {"sort", 9}, {"splice", 10}, {"slice", 11}, {"sortOn", 12}, {"toString", 13})

OVO_TABLE(String, {"length", 1}, {"charAt", 2}, {"charCodeAt", 3}, {"concat", 4}, {"fromCharCode", 5},
          {"indexOf", 6}, {"lastIndexOf", 7}, {"slice", 8}, {"split", 9}, {"substr", 10}, {"substring", 11},
          {"toLowerCase", 12}, {"toUpperCase", 13})

OVO_TABLE(Sprite, {"_x", 1}, {"_y", 2}, {"_xscale", 3}, {"_yscale", 4}, {"_currentframe", 5}, {"_totalframes", 6},
          {"_alpha", 7}, {"_visible", 8}, {"_width", 9}, {"_height", 10}, {"_rotation", 11}, {"_target", 12},
          {"_framesloaded", 13}, {"_name", 14}, {"_droptarget", 15}, {"_url", 16}, {"_highquality", 17},
          {"_focusrect", 18}, {"_soundbuftime", 19}, {"_quality", 20}, {"_xmouse", 21}, {"_ymouse", 22},
          {"extern", 23}, {"setInterval", 24}, {"clearInterval", 25}, {"isNaN", 26}, {"unescape", 27},
          {"escape", 28}, {"Boolean", 29}, {"blendMode", 30}, {"filters", 31}, {"attachMovie", 100},
          {"duplicateMovieClip", 101}, {"getURL", 102}, {"gotoAndPlay", 103}, {"gotoAndStop", 104},
          {"loadMovie", 105}, {"loadVariables", 106}, {"play", 107}, {"prevFrame", 108}, {"removeMovieClip", 109},
          {"stop", 110}, {"getBytesLoaded", 111}, {"getBytesTotal", 112}, {"nextFrame", 113},
          {"createTextField", 114}, {"getDepth", 115}, {"createEmptyMovieClip", 116}, {"getBounds", 117},
          {"hitTest", 118}, {"removeTextField", 119}, {"swapDepths", 120}, {"unloadMovie", 121}, {"setMask", 122},
          {"getNewTextFormat", 123}, {"getTextFormat", 124}, {"setTextFormat", 125}, {"startDrag", 126},
          {"localToGlobal", 127}, {"_z", 128}, {"_xrotation", 129}, {"_yrotation", 130}, {"_renderflags", 131},
          {"onData", 200}, {"onDragOut", 201}, {"onDragOver", 202}, {"onEnterFrame", 203}, {"onKeyDown", 204},
          {"onKeyUp", 205}, {"onKillFocus", 206}, {"onLoad", 207}, {"onMouseDown", 208}, {"onMouseMove", 209},
          {"onMouseUp", 210}, {"onPress", 211}, {"onRelease", 212}, {"onReleaseOutside", 213}, {"onRollOut", 214},
          {"onRollOver", 215}, {"onSetFocus", 216}, {"onUnload", 217}, {"onMouseWheel", 218})

#undef OVO_TABLE

}  // namespace

#define OVO_INDEX_BODY(Index, Table)                                                                   \
    const OvoMemberWord* Index::in_word_set(const char* text, size_t length) { return Find(Table, text, length); } \
    int32_t Index::Code(const char* text) {                                                            \
        const OvoMemberWord* w = text ? in_word_set(text, std::strlen(text)) : nullptr;                \
        return w ? w->code : 0;                                                                        \
    }

OVO_INDEX_BODY(ObjectIndex, sObject)
OVO_INDEX_BODY(KeyMembersIndex, sKey)
OVO_INDEX_BODY(MathMembersIndex, sMath)
OVO_INDEX_BODY(LoadVarsMembersIndex, sLoadVars)
OVO_INDEX_BODY(SpriteMembersIndex, sSprite)
OVO_INDEX_BODY(TextFormatMembersIndex, sTextFormat)
OVO_INDEX_BODY(ArrayMembersIndex, sArray)
OVO_INDEX_BODY(StringMembersIndex, sString)
