#pragma once
// Lua reads its chunk files through the whole-file loader, in the Lua memory category, rather
// than through the C library's files. Script paths are disc paths below the data folder: a path
// that could reach outside it (rooted, with a ".." part, or naming a device other than the
// disc) is refused.

#include <cstddef>
#include <cstdint>

struct lua_State;

inline constexpr uint32_t kGameLuaMaxPathLength = 255;
// "data\" + a path of at most kGameLuaMaxPathLength characters + NUL.
inline constexpr uint32_t kGameLuaFullPathSize = 5 + kGameLuaMaxPathLength + 1;

// "data\" followed by `path` with its backslashes turned into slashes. False (and `dest` empty)
// for a path that is too long or unsafe.
bool GameLuaGetFullPath(const char* path, char* dest);

// The whole file, 16-byte aligned, from the core allocator of kMemCategory_Lua; `sizeOut` gets
// its byte count (0 on failure). Null when the path is unsafe, the file does not load, or the
// category allocator or the loader does not exist yet.
void* GameLuaLoadFile(const char* path, uint32_t* sizeOut);

// Gives back a buffer from GameLuaLoadFile; null is allowed.
void GameLuaDeleteFileBuffer(void* buffer);

// What the chunk reader keeps between calls.
struct GameLuaReaderState {
    bool mDone = false;
    char mFileName[kGameLuaMaxPathLength + 1] = {};
    void* mBuffer = nullptr;
};

// A lua_Reader: the first call loads the whole file and hands it over in one piece (nothing for
// an empty file); every later call ends the chunk.
const char* GameLuaReader(lua_State* L, void* state, size_t* sizeOut);

// Loads the file as a chunk with the name "@<fileName>" and leaves the compiled function on the
// stack, as luaL_loadfile does. A file that was not loaded leaves the stack as it was, pushes
// "cannot read <fileName>: ..." and returns LUA_ERRFILE; otherwise the status of lua_load
// (LUA_ERRSYNTAX with the message pushed for a chunk that does not compile).
int GameLuaLoadChunk(lua_State* L, const char* fileName);
