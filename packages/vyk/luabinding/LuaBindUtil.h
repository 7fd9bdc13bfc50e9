#pragma once
// Script tables to bytes and back (script variables outlive heap resets this way), named
// metatables, and the debug formatters of the panic handler.

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace Attrib { class RefSpec; }

namespace Vyk::LuaBindUtil {

// Nested tables deeper than this are left out when writing and refused when reading.
inline constexpr int kMaxTableDepth = 32;
inline constexpr uint32_t kIdentifierBufferSize = 128;

// Item header bits and Lua type numbers of the stream.
inline constexpr uint8_t kItemPresent = 0x01;
inline constexpr uint8_t kItemKey = 0x02;
inline constexpr uint8_t kItemCompact = 0x04;
inline constexpr uint8_t kItemTrue = 0x08;

// Writes the table on top of the stack into `buffer` (null: only counts) and returns the byte
// count, the final 0 included. Pairs that cannot be stored are left out, and so is a table met
// a second time or nested deeper than kMaxTableDepth. The stack is unchanged.
uint32_t SerializeTable(lua_State* L, uint8_t* buffer, bool allowPointers);

// Pushes the table rebuilt from the `size` bytes at `data` and returns the bytes consumed; 0,
// with nothing pushed, for a null, truncated or malformed stream. Functions are loaded, not run.
uint32_t DeserializeTable(lua_State* L, const uint8_t* data, uint32_t size, bool allowPointers);

// The 5-bit packed form of an identifier (letters and '_'): its byte count, written into
// `buffer` when given; 0 when the text has other characters.
uint32_t PackIdentifier(const char* text, uint8_t* buffer);
// Reads a packed identifier from at most `size` bytes into `buffer` (room for `bufferSize`
// bytes, terminator included); -> bytes consumed, 0 when it runs past either.
uint32_t UnpackIdentifier(const uint8_t* data, uint32_t size, char* buffer, uint32_t bufferSize);

// The lua_dump writer: appends to a SerializeSink.
struct SerializeSink {
    uint8_t* out;  // null: only count
    uint32_t count;
};
int SerializeWriter(lua_State* L, const void* data, size_t size, void* sink);

// Debug text of the value at `index` (and its type name into `typeBuffer` when given).
void FormatValue(lua_State* L, int index, char* buffer, size_t size, char* typeBuffer = nullptr, size_t typeSize = 0);
// Reports every entry of the table at `index`, nested tables indented.
void DebugPrintTable(lua_State* L, int index, int indent = 0);
// Reports the call stack from `level` up with each frame's locals.
void DumpStack(lua_State* L, int level);

// luaL_newmetatable; a new one gets "__index" = itself and "metatablename" = name. The
// metatable stays on the stack either way.
void LoadMetatable(lua_State* L, const char* name);
// Sets the registry's metatable `name` on the value on top of the stack.
void AttachMetatable(lua_State* L, const char* name);
// Pushes a userdata naming the referenced collection, read through "RefSpecMetaTable". It keeps
// the keys only, so no reference is held by memory a heap reset drops.
void AttachRefSpecLookup(lua_State* L, const Attrib::RefSpec& reference);

struct tRefSpecKeys {
    uint64_t mClassKey;
    uint64_t mCollectionKey;
};

}  // namespace Vyk::LuaBindUtil
