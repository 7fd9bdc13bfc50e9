#include "scaffold/GameLua.h"

#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

constexpr char kDataPrefix[] = "data\\";
constexpr char kDiscDevice[] = "dvd:";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        char a = *text, b = *prefix;
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// A path relative to the disc: not rooted, no device, no ".." part.
bool IsSafeRelativePath(const char* path) {
    if (IsSeparator(path[0])) return false;
    if (std::strchr(path, ':')) return false;
    const char* part = path;
    for (const char* p = path;; ++p) {
        if (*p == 0 || IsSeparator(*p)) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == 0) return true;
            part = p + 1;
        }
    }
}

Qe::Allocator::ICoreAllocator* LuaAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    return categories ? categories->GetCoreAllocator(dizov::kMemCategory_Lua) : nullptr;
}

}  // namespace

bool GameLuaGetFullPath(const char* path, char* dest) {
    dest[0] = 0;
    if (!path || std::strlen(path) > kGameLuaMaxPathLength || !IsSafeRelativePath(path)) return false;
    char converted[dizov::kMaxLoadPathLength + 1];
    if (!dizov::ConvertSlashes(path, converted)) return false;
    std::memcpy(dest, kDataPrefix, sizeof kDataPrefix - 1);
    std::strcpy(dest + sizeof kDataPrefix - 1, converted);
    return true;
}

void* GameLuaLoadFile(const char* path, uint32_t* sizeOut) {
    *sizeOut = 0;
    if (!path) return nullptr;
    const char* relative = StartsWithNoCase(path, kDiscDevice) ? path + sizeof kDiscDevice - 1 : path;
    if (!IsSafeRelativePath(relative)) return nullptr;
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    Qe::Allocator::ICoreAllocator* allocator = LuaAllocator();
    if (!loader || !allocator) return nullptr;
    uint32_t size = 0;
    void* buffer = loader->SyncLoad(path, &size, 0, 16, allocator);
    if (buffer) *sizeOut = size;
    return buffer;
}

void GameLuaDeleteFileBuffer(void* buffer) {
    if (!buffer) return;
    // The category allocator frees any of its blocks by address, whichever category is asked.
    LuaAllocator()->Free(buffer);
}

const char* GameLuaReader(lua_State*, void* state, size_t* sizeOut) {
    auto* reader = static_cast<GameLuaReaderState*>(state);
    *sizeOut = 0;
    if (reader->mDone) return nullptr;
    reader->mDone = true;
    uint32_t size = 0;
    reader->mBuffer = GameLuaLoadFile(reader->mFileName, &size);
    if (!reader->mBuffer || size == 0) return nullptr;
    *sizeOut = size;
    return static_cast<const char*>(reader->mBuffer);
}

int GameLuaLoadChunk(lua_State* L, const char* fileName) {
    const int top = lua_gettop(L);
    lua_pushfstring(L, "@%s", fileName);
    GameLuaReaderState reader;
    // A name too long for the reader is not cut: a cut name is another file.
    if (std::strlen(fileName) <= kGameLuaMaxPathLength) std::strcpy(reader.mFileName, fileName);
    else reader.mDone = true;
    const int status = lua_load(L, GameLuaReader, &reader, lua_tostring(L, -1));
    const bool loaded = reader.mBuffer != nullptr;
    GameLuaDeleteFileBuffer(reader.mBuffer);
    if (!loaded) {
        lua_settop(L, top);
        lua_pushfstring(L, "cannot read %s: not found or refused", fileName);
        return LUA_ERRFILE;
    }
    lua_remove(L, top + 1);
    return status;
}
