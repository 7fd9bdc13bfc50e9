#include "luaState/LuaSandbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"
#include "scaffold/GameLua.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

namespace Vyk {

namespace {

constexpr char kDiscFileMeta[] = "DiscFile";
constexpr char kBinaryRefused[] = "precompiled chunks are not accepted";

void ReportLine(const char* line, size_t length) { OSReport("%.*s\n", int(length), line); }

LuaPrintHandler gPrint = ReportLine;

int Print(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_Buffer b;
    lua_getglobal(L, "tostring");
    const int tostringAt = lua_gettop(L);
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, tostringAt);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1)) return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1) luaL_addchar(&b, '\t');
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t length = 0;
    const char* line = lua_tolstring(L, -1, &length);
    gPrint(line, length);
    return 0;
}

// nil and the message on top, as Lua's loaders answer a failed load.
int LoadResult(lua_State* L, int status) {
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int LoadString(lua_State* L) {
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, text);
    return LoadResult(L, LoadBufferChunk(L, text, size, name, false));
}

int Load(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    lua_pushliteral(L, "");
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1) || (lua_isstring(L, -1) && lua_objlen(L, -1) == 0)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1)) return luaL_error(L, "reader function must return a string");
        lua_concat(L, 2);
    }
    size_t size = 0;
    const char* text = lua_tolstring(L, 3, &size);
    return LoadResult(L, LoadBufferChunk(L, text, size, name, false));
}

int LoadFile(lua_State* L) {
    return LoadResult(L, LoadDiscChunk(L, luaL_checkstring(L, 1), false));
}

int DoFile(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (LoadDiscChunk(L, name, false) != 0) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
        return lua_error(L);
    }
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// A disc file read whole into the state's own memory, so a heap reset leaves nothing behind.
struct DiscFile {
    size_t size;
    size_t pos;
    bool closed;
    char data[1];
};

DiscFile* CheckFile(lua_State* L) {
    auto* f = static_cast<DiscFile*>(luaL_checkudata(L, 1, kDiscFileMeta));
    if (f->closed) luaL_error(L, "attempt to use a closed file");
    return f;
}

bool ReadLine(lua_State* L, DiscFile* f) {
    if (f->pos >= f->size) return false;
    const char* start = f->data + f->pos;
    const void* nl = std::memchr(start, '\n', f->size - f->pos);
    const size_t length = nl ? size_t(static_cast<const char*>(nl) - start) : f->size - f->pos;
    lua_pushlstring(L, start, length);
    f->pos += length + (nl ? 1 : 0);
    return true;
}

bool ReadNumber(lua_State* L, DiscFile* f) {
    while (f->pos < f->size && std::strchr(" \t\r\n\f\v", f->data[f->pos]) && f->data[f->pos]) ++f->pos;
    char text[64];
    size_t n = 0;
    while (f->pos + n < f->size && n + 1 < sizeof text && std::strchr("0123456789+-.eExXabcdefABCDEF", f->data[f->pos + n]) &&
           f->data[f->pos + n]) {
        text[n] = f->data[f->pos + n];
        ++n;
    }
    text[n] = 0;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text) return false;
    f->pos += size_t(end - text);
    lua_pushnumber(L, value);
    return true;
}

int FileRead(lua_State* L) {
    DiscFile* f = CheckFile(L);
    const int n = lua_gettop(L);
    if (n == 1) {
        if (!ReadLine(L, f)) lua_pushnil(L);
        return 1;
    }
    for (int i = 2; i <= n; ++i) {
        bool ok = true;
        if (lua_type(L, i) == LUA_TNUMBER) {
            const lua_Number want = lua_tonumber(L, i);
            const size_t left = f->size - f->pos;
            const size_t count = want <= 0 ? 0 : (want >= lua_Number(left) ? left : size_t(want));
            ok = f->pos < f->size || count == 0;
            if (f->pos >= f->size && want > 0) ok = false;
            if (ok) {
                lua_pushlstring(L, f->data + f->pos, count);
                f->pos += count;
            }
        } else {
            const char* format = luaL_checkstring(L, i);
            if (format[0] == '*') ++format;
            switch (format[0]) {
            case 'a':
                lua_pushlstring(L, f->data + f->pos, f->size - f->pos);
                f->pos = f->size;
                break;
            case 'l': ok = ReadLine(L, f); break;
            case 'n': ok = ReadNumber(L, f); break;
            default: return luaL_argerror(L, i, "invalid format");
            }
        }
        if (!ok) {
            lua_pushnil(L);
            return i - 1;
        }
    }
    return n - 1;
}

int LinesStep(lua_State* L) {
    auto* f = static_cast<DiscFile*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (f->closed) return luaL_error(L, "file is already closed");
    if (!ReadLine(L, f)) return 0;
    return 1;
}

int FileLines(lua_State* L) {
    CheckFile(L);
    lua_settop(L, 1);
    lua_pushcclosure(L, LinesStep, 1);
    return 1;
}

int FileClose(lua_State* L) {
    CheckFile(L)->closed = true;
    lua_pushboolean(L, 1);
    return 1;
}

int FileWrite(lua_State* L) {
    CheckFile(L);
    lua_pushnil(L);
    lua_pushliteral(L, "disc files are read-only");
    return 2;
}

int FileToString(lua_State* L) {
    auto* f = static_cast<DiscFile*>(luaL_checkudata(L, 1, kDiscFileMeta));
    lua_pushstring(L, f->closed ? "file (closed)" : "file");
    return 1;
}

// Pushes the opened file, or nil and a message.
int OpenDiscFile(lua_State* L, const char* name) {
    char path[kGameLuaFullPathSize];
    if (!GameLuaGetFullPath(name, path)) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s: not a disc path", name);
        return 2;
    }
    uint32_t size = 0;
    void* buffer = GameLuaLoadFile(path, &size);
    if (!buffer) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s: cannot read", name);
        return 2;
    }
    auto* f = static_cast<DiscFile*>(lua_newuserdata(L, sizeof(DiscFile) + size));
    f->size = size;
    f->pos = 0;
    f->closed = false;
    std::memcpy(f->data, buffer, size);
    GameLuaDeleteFileBuffer(buffer);
    luaL_getmetatable(L, kDiscFileMeta);
    lua_setmetatable(L, -2);
    return 1;
}

int IoOpen(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s: disc files open for reading only", name);
        return 2;
    }
    return OpenDiscFile(L, name);
}

int IoLines(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    if (OpenDiscFile(L, name) != 1) return luaL_error(L, "%s", lua_tostring(L, -1));
    lua_pushcclosure(L, LinesStep, 1);
    return 1;
}

// The console clock counts from 2000-01-01; scripts see calendar seconds from 1970 as the C library
// counts them, so os.time, os.date and os.difftime agree and follow a virtual clock.
constexpr int64_t kSecondsFrom1970To2000 = 946684800;

lua_Number CalendarSeconds() { return lua_Number(kSecondsFrom1970To2000 + OSTicksToSeconds(OSGetTime())); }

// Numbers are single precision, so seconds counted from the clock's epoch would step in whole
// minutes; os.clock counts from the first state opened instead.
OSTime gClockOrigin = 0;

int OsClock(lua_State* L) {
    lua_pushnumber(L, lua_Number(double(OSTicksToMicroseconds(OSGetTime() - gClockOrigin)) / 1e6));
    return 1;
}

// Dates scripts can ask about: calendar seconds from 1970-01-01 to the end of 9999. Beyond them
// the library's casts and field arithmetic overflow, so os.time and os.date answer nil there.
constexpr lua_Number kLatestCalendarSecond = 253402300799.0f;
// A date table's fields further from 0 than this are out of range: the library reads them as int
// and subtracts from them (year - 1900, month - 1), which must not overflow.
constexpr lua_Number kLargestDateField = 1e9f;

bool CalendarSecondsInRange(lua_Number t) { return t >= 0 && t <= kLatestCalendarSecond; }

// os.time (): the console clock; os.time (table) converts the table as the library does (upvalue 1).
int OsTime(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushnumber(L, CalendarSeconds());
        return 1;
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    // The library reads a copy of the fields it uses, each read once and checked, so that no
    // metamethod can answer differently the second time.
    static const char* const fields[] = {"year", "month", "day", "hour", "min", "sec", "isdst", nullptr};
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_newtable(L);
    for (const char* const* f = fields; *f; ++f) {
        lua_getfield(L, 1, *f);
        if (lua_isnumber(L, -1)) {
            const lua_Number v = lua_tonumber(L, -1);
            if (!(v >= -kLargestDateField && v <= kLargestDateField)) {
                lua_pushnil(L);
                return 1;
            }
        }
        lua_setfield(L, -2, *f);
    }
    lua_call(L, 1, 1);
    if (lua_type(L, -1) == LUA_TNUMBER && !CalendarSecondsInRange(lua_tonumber(L, -1))) lua_pushnil(L);
    return 1;
}

// os.date (format [, time]): without a time, the console clock's (the library's date is upvalue 1).
int OsDate(lua_State* L) {
    if (lua_isnoneornil(L, 2)) {
        lua_settop(L, 1);
        lua_pushnumber(L, CalendarSeconds());
    } else if (!CalendarSecondsInRange(luaL_checknumber(L, 2))) {
        lua_pushnil(L);
        return 1;
    }
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

// The fields `names` of the table on top copied into a new table stored as global `global`;
// the original table is popped.
void KeepFields(lua_State* L, const char* global, const char* const* names) {
    lua_newtable(L);
    for (; *names; ++names) {
        lua_getfield(L, -2, *names);
        lua_setfield(L, -2, *names);
    }
    lua_setglobal(L, global);
    lua_pop(L, 1);
}

void Open(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

int TracebackHandler(lua_State* L) {
    if (!lua_isstring(L, 1)) {
        lua_pushliteral(L, "(error object is not a string)");
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    luaL_addvalue(&b);
    luaL_addstring(&b, "\nstack traceback:");
    lua_Debug ar;
    for (int level = 1; level < 32 && lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Snl", &ar)) break;
        char line[256];
        const char* what = ar.name ? ar.name : (*ar.what == 'm' ? "main chunk" : "?");
        if (ar.currentline > 0) std::snprintf(line, sizeof line, "\n\t%s:%d: in %s", ar.short_src, ar.currentline, what);
        else std::snprintf(line, sizeof line, "\n\t%s: in %s", ar.short_src, what);
        luaL_addstring(&b, line);
    }
    luaL_pushresult(&b);
    return 1;
}

// ---- Instruction budgets ----

// The budget of the innermost budgeted call on this thread. The count hook fires every kSlice
// instructions (or fewer, when less is left) and charges what ran since.
struct Budget {
    int64_t left = 0;
    bool spent = false;
    Budget* outer = nullptr;
};

thread_local Budget* gBudget = nullptr;
constexpr int64_t kSlice = 1000;

void BudgetHook(lua_State* L, lua_Debug*);

// Arms the hook for what is left: every instruction once spent.
void ArmBudget(lua_State* L, const Budget& b) {
    const int count = b.spent || b.left <= 1 ? 1 : int(b.left < kSlice ? b.left : kSlice);
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, count);
}

[[noreturn]] void RaiseSpent(lua_State* L, Budget& b) {
    b.spent = true;
    b.left = 0;
    ArmBudget(L, b);
    luaL_error(L, "%s", kLuaBudgetSpent);
    __builtin_unreachable();
}

void BudgetHook(lua_State* L, lua_Debug*) {
    Budget* b = gBudget;
    if (!b) {
        // A coroutine kept from a budgeted call, resumed outside one.
        lua_sethook(L, nullptr, 0, 0);
        return;
    }
    if (!b->spent) b->left -= lua_gethookcount(L);
    if (b->spent || b->left <= 0) RaiseSpent(L, *b);
    ArmBudget(L, *b);
}

// Pattern matching runs in C, out of the hook's sight: each step costs one instruction.
void PatternStep(lua_State* L) {
    Budget* b = gBudget;
    if (!b) return;
    if (b->spent || --b->left <= 0) RaiseSpent(L, *b);
}

}  // namespace

void SetLuaPrintHandler(LuaPrintHandler handler) { gPrint = handler ? handler : ReportLine; }

int LoadBufferChunk(lua_State* L, const char* data, size_t size, const char* chunkName, bool allowBinary) {
    if (!allowBinary && size > 0 && data[0] == LUA_SIGNATURE[0]) {
        lua_pushfstring(L, "%s: %s", chunkName, kBinaryRefused);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, data, size, chunkName);
}

int LoadDiscChunk(lua_State* L, const char* name, bool allowBinary) {
    if (allowBinary) return GameLuaLoadChunk(L, name);
    uint32_t size = 0;
    void* buffer = GameLuaLoadFile(name, &size);
    if (!buffer) {
        lua_pushfstring(L, "cannot read %s: not found or refused", name);
        return LUA_ERRFILE;
    }
    lua_pushfstring(L, "@%s", name);
    const int status = LoadBufferChunk(L, static_cast<const char*>(buffer), size, lua_tostring(L, -1), false);
    GameLuaDeleteFileBuffer(buffer);
    lua_remove(L, -2);
    return status;
}

bool LuaProtectedCall(lua_State* L, int nargs, int nresults, char* report, size_t reportSize, bool toChannel) {
    const int base = lua_gettop(L) - nargs;
    lua_pushcfunction(L, TracebackHandler);
    lua_insert(L, base);
    const int status = lua_pcall(L, nargs, nresults, base);
    lua_remove(L, base);
    if (status == 0) return true;
    const char* text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
    if (toChannel) OSReport("Lua error: %s\n", text);
    if (report && reportSize) std::snprintf(report, reportSize, "%s", text);
    lua_pop(L, 1);
    return false;
}

bool LuaBudgetedCall(lua_State* L, int nargs, int nresults, uint32_t budget, char* report, size_t reportSize,
                     bool toChannel) {
    Budget b;
    b.outer = gBudget;
    b.left = int64_t(budget);
    if (b.outer && b.outer->left < b.left) b.left = b.outer->left;
    if (b.outer && b.outer->spent) b.spent = true;
    const int64_t start = b.left;
    lua_Hook oldHook = lua_gethook(L);
    const int oldMask = lua_gethookmask(L);
    const int oldCount = lua_gethookcount(L);
    gBudget = &b;
    lua_patternstep = PatternStep;
    ArmBudget(L, b);
    const bool ok = LuaProtectedCall(L, nargs, nresults, report, reportSize, toChannel);
    gBudget = b.outer;
    if (b.outer) {
        // The inner call's work counts against the outer budget too.
        b.outer->left -= start - b.left;
        if (b.spent || b.outer->left <= 0) {
            b.outer->spent = true;
            b.outer->left = 0;
        }
        ArmBudget(L, *b.outer);
    } else {
        lua_sethook(L, oldHook, oldMask, oldCount);
    }
    return ok;
}

void OpenSandboxedLibraries(lua_State* L) {
    Open(L, luaopen_base, "");
    Open(L, luaopen_table, LUA_TABLIBNAME);
    Open(L, luaopen_string, LUA_STRLIBNAME);
    Open(L, luaopen_math, LUA_MATHLIBNAME);

    static const luaL_Reg base[] = {{"print", Print},     {"load", Load},     {"loadstring", LoadString},
                                    {"loadfile", LoadFile}, {"dofile", DoFile}, {nullptr, nullptr}};
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    luaL_register(L, nullptr, base);
    // No userdata with script metatables: their __gc would run with the instruction count off.
    lua_pushnil(L);
    lua_setfield(L, -2, "newproxy");
    lua_pop(L, 1);

    static const luaL_Reg fileMethods[] = {{"read", FileRead},   {"lines", FileLines}, {"close", FileClose},
                                           {"write", FileWrite}, {"__tostring", FileToString}, {nullptr, nullptr}};
    luaL_newmetatable(L, kDiscFileMeta);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, fileMethods);
    lua_pop(L, 1);
    static const luaL_Reg io[] = {{"open", IoOpen}, {"lines", IoLines}, {nullptr, nullptr}};
    luaL_register(L, LUA_IOLIBNAME, io);
    lua_pop(L, 1);

    Open(L, luaopen_os, LUA_OSLIBNAME);
    lua_getglobal(L, LUA_OSLIBNAME);
    static const char* const osKept[] = {"time", "date", "difftime", nullptr};
    KeepFields(L, LUA_OSLIBNAME, osKept);
    if (gClockOrigin == 0) gClockOrigin = OSGetTime();
    lua_getglobal(L, LUA_OSLIBNAME);
    lua_pushcfunction(L, OsClock);
    lua_setfield(L, -2, "clock");
    lua_getfield(L, -1, "time");
    lua_pushcclosure(L, OsTime, 1);
    lua_setfield(L, -2, "time");
    lua_getfield(L, -1, "date");
    lua_pushcclosure(L, OsDate, 1);
    lua_setfield(L, -2, "date");
    lua_pop(L, 1);

    Open(L, luaopen_debug, LUA_DBLIBNAME);
    lua_getglobal(L, LUA_DBLIBNAME);
    static const char* const debugKept[] = {"traceback", nullptr};
    KeepFields(L, LUA_DBLIBNAME, debugKept);

    // The opened libraries registered themselves in the registry's module table as well.
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "_LOADED");
}

}  // namespace Vyk
