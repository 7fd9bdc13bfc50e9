#include "luabinding/LuaBindUtil.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AttribSys/runtime/RefSpec.h"
#include "luaState/LuaStateManager.h"
#include "platform/os/OSReport.h"
#include "scaffold/HashName.h"
#include "ztmath/Scalar.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Vyk::LuaBindUtil {

namespace {

constexpr uint8_t kEscapeCode = 28;
constexpr uint8_t kUnderscoreCode = 27;

uint8_t IdentifierCode(char c) {
    if (c >= 'a' && c <= 'z') return uint8_t(c - 'a' + 1);
    if (c == '_') return kUnderscoreCode;
    return 0;
}

class Writer {
public:
    explicit Writer(uint8_t* out) : mSink{out, 0} {}
    void Byte(uint8_t b) { Bytes(&b, 1); }
    void Bytes(const void* p, size_t n) {
        if (mSink.out) std::memcpy(mSink.out + mSink.count, p, n);
        mSink.count += uint32_t(n);
    }
    void U32(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        Bytes(b, 4);
    }
    void U64(uint64_t v) {
        U32(uint32_t(v >> 32));
        U32(uint32_t(v));
    }
    SerializeSink& Sink() { return mSink; }

private:
    SerializeSink mSink;
};

uint8_t Header(int type, bool key, bool compact = false, bool truth = false) {
    return uint8_t(kItemPresent | (key ? kItemKey : 0) | (compact ? kItemCompact : 0) | (truth ? kItemTrue : 0) |
                   (type << 4));
}

bool CompactNumber(lua_Number v, int8_t* out) {
    const int32_t t = zt::math::fpu::detail::TruncToInt32(float(v));
    if (t < -128 || t > 127 || lua_Number(t) != v) return false;
    *out = int8_t(t);
    return true;
}

struct SerializeState {
    bool allowPointers;
    std::vector<const void*> seen;
};

bool StorableKey(int type) {
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION;
}

bool StorableValue(lua_State* L, int index, int depth, SerializeState& st) {
    switch (lua_type(L, index)) {
    case LUA_TTHREAD: return false;
    case LUA_TLIGHTUSERDATA:
    case LUA_TUSERDATA: return st.allowPointers;
    case LUA_TTABLE: {
        // Each level holds the table, a key and a value on the stack.
        if (depth + 1 >= kMaxTableDepth || !lua_checkstack(L, 4)) return false;
        const void* t = lua_topointer(L, index);
        for (const void* s : st.seen)
            if (s == t) return false;
        return true;
    }
    default: return true;
    }
}

void WriteTable(lua_State* L, Writer& w, int depth, SerializeState& st);

void WriteItem(lua_State* L, int index, bool key, Writer& w, int depth, SerializeState& st) {
    const int type = lua_type(L, index);
    switch (type) {
    case LUA_TBOOLEAN: w.Byte(Header(type, key, false, lua_toboolean(L, index) != 0)); break;
    case LUA_TNUMBER: {
        const lua_Number v = lua_tonumber(L, index);
        int8_t small = 0;
        if (CompactNumber(v, &small)) {
            w.Byte(Header(type, key, true));
            w.Byte(uint8_t(small));
        } else {
            const float f = float(v);
            uint32_t bits = 0;
            std::memcpy(&bits, &f, 4);
            w.Byte(Header(type, key));
            w.U32(bits);
        }
        break;
    }
    case LUA_TSTRING: {
        const char* text = lua_tostring(L, index);
        const size_t length = std::strlen(text);
        uint8_t packed[kIdentifierBufferSize + 64];
        uint32_t packedSize = 0;
        if (key && !st.allowPointers && length < kIdentifierBufferSize) packedSize = PackIdentifier(text, nullptr);
        if (packedSize > 0 && packedSize < length + 1 && packedSize <= kIdentifierBufferSize) {
            PackIdentifier(text, packed);
            w.Byte(Header(type, key, true));
            w.Bytes(packed, packedSize);
        } else {
            w.Byte(Header(type, key));
            w.Bytes(text, length + 1);
        }
        break;
    }
    case LUA_TLIGHTUSERDATA:
        w.Byte(Header(type, key));
        w.U64(uint64_t(reinterpret_cast<uintptr_t>(lua_touserdata(L, index))));
        break;
    case LUA_TUSERDATA: {
        const size_t length = lua_objlen(L, index);
        const uint8_t n = uint8_t(length > 127 ? 127 : length);
        w.Byte(Header(type, key));
        w.Byte(n);
        w.Bytes(lua_touserdata(L, index), n);
        uint32_t hash = 0;
        if (lua_getmetatable(L, index)) {
            lua_pushliteral(L, "metatablename");
            lua_rawget(L, -2);
            if (lua_type(L, -1) == LUA_TSTRING) hash = GetHashValue32(lua_tostring(L, -1));
            lua_pop(L, 2);
        }
        w.U32(hash);
        break;
    }
    case LUA_TTABLE:
        w.Byte(Header(type, key));
        lua_pushvalue(L, index);
        WriteTable(L, w, depth + 1, st);
        lua_pop(L, 1);
        break;
    case LUA_TFUNCTION: {
        w.Byte(Header(type, key));
        const uint32_t at = w.Sink().count;
        w.U32(0);
        if (!lua_iscfunction(L, index)) {
            lua_pushvalue(L, index);
            lua_dump(L, SerializeWriter, &w.Sink());
            lua_pop(L, 1);
            const uint32_t n = w.Sink().count - at - 4;
            if (w.Sink().out) {
                uint8_t* p = w.Sink().out + at;
                p[0] = uint8_t(n >> 24), p[1] = uint8_t(n >> 16), p[2] = uint8_t(n >> 8), p[3] = uint8_t(n);
            }
        }
        break;
    }
    default: w.Byte(Header(LUA_TNIL, key)); break;
    }
}

// The table is on top of the stack.
void WriteTable(lua_State* L, Writer& w, int depth, SerializeState& st) {
    st.seen.push_back(lua_topointer(L, -1));
    const int t = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, t)) {
        if (StorableKey(lua_type(L, -2)) && StorableValue(L, -1, depth, st)) {
            WriteItem(L, lua_gettop(L) - 1, true, w, depth, st);
            WriteItem(L, lua_gettop(L), false, w, depth, st);
        }
        lua_pop(L, 1);
    }
    w.Byte(0);
}

class Reader {
public:
    Reader(const uint8_t* data, uint32_t size) : mData(data), mSize(size) {}
    bool Byte(uint8_t* out) {
        if (mPos >= mSize) return false;
        *out = mData[mPos++];
        return true;
    }
    bool U32(uint32_t* out) {
        if (mSize - mPos < 4) return false;
        const uint8_t* p = mData + mPos;
        *out = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        mPos += 4;
        return true;
    }
    bool U64(uint64_t* out) {
        uint32_t hi = 0, lo = 0;
        if (!U32(&hi) || !U32(&lo)) return false;
        *out = uint64_t(hi) << 32 | lo;
        return true;
    }
    const uint8_t* Take(uint32_t n) {
        if (mSize - mPos < n) return nullptr;
        const uint8_t* p = mData + mPos;
        mPos += n;
        return p;
    }
    uint32_t Left() const { return mSize - mPos; }
    const uint8_t* Here() const { return mData + mPos; }
    uint32_t Pos() const { return mPos; }

private:
    const uint8_t* mData;
    uint32_t mSize;
    uint32_t mPos = 0;
};

bool ReadTable(lua_State* L, Reader& r, int depth, bool allowPointers);

bool FindMetatableByHash(lua_State* L, uint32_t hash) {
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TTABLE &&
            GetHashValue32(lua_tostring(L, -2)) == hash) {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 1);
    }
    return false;
}

// Pushes the item's value; false on any fault (the caller restores the stack).
bool ReadItem(lua_State* L, Reader& r, uint8_t header, bool key, int depth, bool allowPointers) {
    const int type = header >> 4;
    const bool compact = (header & kItemCompact) != 0;
    switch (type) {
    case LUA_TBOOLEAN: lua_pushboolean(L, (header & kItemTrue) != 0); return true;
    case LUA_TNUMBER: {
        if (compact) {
            uint8_t b = 0;
            if (!r.Byte(&b)) return false;
            lua_pushnumber(L, lua_Number(int8_t(b)));
            return true;
        }
        uint32_t bits = 0;
        if (!r.U32(&bits)) return false;
        float f = 0;
        std::memcpy(&f, &bits, 4);
        if (key && std::isnan(f)) return false;
        lua_pushnumber(L, f);
        return true;
    }
    case LUA_TSTRING: {
        if (compact) {
            char text[kIdentifierBufferSize];
            const uint32_t used = UnpackIdentifier(r.Here(), r.Left(), text, sizeof text);
            if (used == 0 || !r.Take(used)) return false;
            lua_pushstring(L, text);
            return true;
        }
        const void* end = std::memchr(r.Here(), 0, r.Left());
        if (!end) return false;
        const uint32_t length = uint32_t(static_cast<const uint8_t*>(end) - r.Here());
        lua_pushlstring(L, reinterpret_cast<const char*>(r.Take(length + 1)), length);
        return true;
    }
    case LUA_TLIGHTUSERDATA: {
        uint64_t v = 0;
        if (key || !allowPointers || !r.U64(&v)) return false;
        lua_pushlightuserdata(L, reinterpret_cast<void*>(uintptr_t(v)));
        return true;
    }
    case LUA_TUSERDATA: {
        uint8_t n = 0;
        if (key || !allowPointers || !r.Byte(&n)) return false;
        const uint8_t* bytes = r.Take(n);
        uint32_t hash = 0;
        if (!bytes || !r.U32(&hash)) return false;
        std::memcpy(lua_newuserdata(L, n), bytes, n);
        if (hash != 0) {
            if (!FindMetatableByHash(L, hash)) return false;
            lua_setmetatable(L, -2);
        }
        return true;
    }
    case LUA_TTABLE:
        if (key) return false;
        return ReadTable(L, r, depth + 1, allowPointers);
    case LUA_TFUNCTION: {
        uint32_t n = 0;
        if (!r.U32(&n)) return false;
        const uint8_t* code = r.Take(n);
        if (!code) return false;
        // A chunk that does not load leaves its message as the value.
        luaL_loadbuffer(L, reinterpret_cast<const char*>(code), n, "Lua Function");
        return true;
    }
    default: return false;
    }
}

bool ReadTable(lua_State* L, Reader& r, int depth, bool allowPointers) {
    if (depth >= kMaxTableDepth || !lua_checkstack(L, 6)) return false;
    lua_newtable(L);
    bool wantKey = true;
    for (;;) {
        uint8_t header = 0;
        if (!r.Byte(&header)) return false;
        if (header == 0) return wantKey;
        if (!(header & kItemPresent)) return false;
        const bool isKey = (header & kItemKey) != 0;
        if (isKey != wantKey) return false;
        if (!ReadItem(L, r, header, isKey, depth, allowPointers)) return false;
        if (!isKey) lua_rawset(L, -3);
        wantKey = !wantKey;
    }
}

}  // namespace

uint32_t PackIdentifier(const char* text, uint8_t* buffer) {
    uint32_t bits = 0;
    auto put = [&](uint8_t code) {
        for (int i = 0; i < 5; ++i, ++bits) {
            if (!buffer) continue;
            const uint32_t byte = bits / 8, bit = bits % 8;
            if (bit == 0) buffer[byte] = 0;
            if (code & (1u << i)) buffer[byte] = uint8_t(buffer[byte] | (1u << bit));
        }
    };
    for (const char* p = text; *p; ++p) {
        if (*p >= 'A' && *p <= 'Z') {
            put(kEscapeCode);
            put(uint8_t(*p - 'A' + 1));
        } else if (const uint8_t code = IdentifierCode(*p)) {
            put(code);
        } else {
            return 0;
        }
    }
    put(0);
    return (bits + 7) / 8;
}

uint32_t UnpackIdentifier(const uint8_t* data, uint32_t size, char* buffer, uint32_t bufferSize) {
    uint64_t bits = 0;
    auto get = [&](uint8_t* code) {
        if ((bits + 5 + 7) / 8 > size) return false;
        uint8_t c = 0;
        for (int i = 0; i < 5; ++i, ++bits)
            if (data[bits / 8] & (1u << (bits % 8))) c = uint8_t(c | (1u << i));
        *code = c;
        return true;
    };
    uint32_t length = 0;
    for (;;) {
        uint8_t code = 0;
        if (!get(&code)) return 0;
        if (code == 0) break;
        char c = 0;
        if (code <= 26) c = char('a' + code - 1);
        else if (code == kUnderscoreCode) c = '_';
        else if (code == kEscapeCode) {
            if (!get(&code)) return 0;
            if (code == 0) break;
            if (code <= 26) c = char('A' + code - 1);
        }
        if (!c) continue;
        if (length + 1 >= bufferSize) return 0;
        buffer[length++] = c;
    }
    if (bufferSize == 0) return 0;
    buffer[length] = 0;
    return uint32_t((bits + 7) / 8);
}

int SerializeWriter(lua_State*, const void* data, size_t size, void* sink) {
    auto* s = static_cast<SerializeSink*>(sink);
    if (s->out) std::memcpy(s->out + s->count, data, size);
    s->count += uint32_t(size);
    return 0;
}

uint32_t SerializeTable(lua_State* L, uint8_t* buffer, bool allowPointers) {
    const int top = lua_gettop(L);
    Writer w(buffer);
    if (lua_type(L, -1) != LUA_TTABLE) {
        w.Byte(0);
        return w.Sink().count;
    }
    SerializeState st{allowPointers, {}};
    WriteTable(L, w, 0, st);
    lua_settop(L, top);
    return w.Sink().count;
}

uint32_t DeserializeTable(lua_State* L, const uint8_t* data, uint32_t size, bool allowPointers) {
    if (!data) return 0;
    const int top = lua_gettop(L);
    Reader r(data, size);
    if (!ReadTable(L, r, 0, allowPointers)) {
        lua_settop(L, top);
        return 0;
    }
    return r.Pos();
}

void FormatValue(lua_State* L, int index, char* buffer, size_t size, char* typeBuffer, size_t typeSize) {
    if (typeBuffer && typeSize) std::snprintf(typeBuffer, typeSize, "%s", lua_typename(L, lua_type(L, index)));
    switch (lua_type(L, index)) {
    case LUA_TNIL: std::snprintf(buffer, size, "nil"); break;
    case LUA_TBOOLEAN: std::snprintf(buffer, size, "%s", lua_toboolean(L, index) ? "true" : "false"); break;
    case LUA_TNUMBER: {
        const lua_Number v = lua_tonumber(L, index);
        if (v == lua_Number(zt::math::fpu::detail::TruncToInt32(float(v))))
            std::snprintf(buffer, size, "%d", zt::math::fpu::detail::TruncToInt32(float(v)));
        else std::snprintf(buffer, size, "%.2f", double(v));
        break;
    }
    case LUA_TSTRING: std::snprintf(buffer, size, "\"%s\"", lua_tostring(L, index)); break;
    case LUA_TTABLE: std::snprintf(buffer, size, "%s", ""); break;
    case LUA_TFUNCTION:
        if (lua_iscfunction(L, index)) std::snprintf(buffer, size, "C Function: 0x%p", lua_topointer(L, index));
        else std::snprintf(buffer, size, "Lua Function");
        break;
    case LUA_TTHREAD: std::snprintf(buffer, size, "THREAD: 0x%p", lua_topointer(L, index)); break;
    case LUA_TLIGHTUSERDATA: std::snprintf(buffer, size, "0x%p", lua_touserdata(L, index)); break;
    case LUA_TUSERDATA: {
        const char* name = "UD";
        if (lua_getmetatable(L, index)) {
            lua_pushliteral(L, "metatablename");
            lua_rawget(L, -2);
            if (lua_type(L, -1) == LUA_TSTRING) name = lua_tostring(L, -1);
            std::snprintf(buffer, size, "%s:%p", name, lua_touserdata(L, index));
            lua_pop(L, 2);
        } else {
            std::snprintf(buffer, size, "%s:%p", name, lua_touserdata(L, index));
        }
        break;
    }
    default: std::snprintf(buffer, size, "?"); break;
    }
}

void DebugPrintTable(lua_State* L, int index, int indent) {
    if (indent >= kMaxTableDepth || !lua_checkstack(L, 4)) return;
    const int t = index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_pushnil(L);
    while (lua_next(L, t)) {
        char key[128], value[256];
        lua_pushvalue(L, -2);  // a copy: formatting must not change the key lua_next walks
        FormatValue(L, -1, key, sizeof key);
        lua_pop(L, 1);
        FormatValue(L, -1, value, sizeof value);
        OSReport("%*s%s = %s\n", indent * 2, "", key, value);
        if (lua_type(L, -1) == LUA_TTABLE && lua_topointer(L, -1) != lua_topointer(L, t))
            DebugPrintTable(L, -1, indent + 1);
        lua_pop(L, 1);
    }
}

void DumpStack(lua_State* L, int level) {
    lua_Debug ar;
    for (; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "nSlu", &ar)) break;
        OSReport("[%d] %s:%d %s\n", level, ar.short_src, ar.currentline, ar.name ? ar.name : "?");
        for (int i = 1;; ++i) {
            const char* name = lua_getlocal(L, &ar, i);
            if (!name) break;
            if (std::strcmp(name, "(*temporary)") != 0) {
                char value[256];
                FormatValue(L, -1, value, sizeof value);
                OSReport("    %s = %s\n", name, value);
            }
            lua_pop(L, 1);
        }
    }
}

void LoadMetatable(lua_State* L, const char* name) {
    if (luaL_newmetatable(L, name)) {
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
        lua_pushstring(L, name);
        lua_setfield(L, -2, "metatablename");
    }
}

void AttachMetatable(lua_State* L, const char* name) {
    luaL_getmetatable(L, name);
    lua_setmetatable(L, -2);
}

void AttachRefSpecLookup(lua_State* L, const Attrib::RefSpec& reference) {
    auto* keys = static_cast<tRefSpecKeys*>(lua_newuserdata(L, sizeof(tRefSpecKeys)));
    keys->mClassKey = reference.GetClassKey();
    keys->mCollectionKey = reference.GetCollectionKey();
    AttachMetatable(L, kRefSpecMetaTable);
}

}  // namespace Vyk::LuaBindUtil
