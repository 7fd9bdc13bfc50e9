#include "tools/lua/LuaTool.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "code/script/LuaManager.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "luaState/LuaSandbox.h"
#include "luaState/LuaStateManager.h"

extern "C" {
#include "lua.h"
}
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/Host.h"
#include "tools/cli/ToolDisc.h"
#include "ztfilesystem/FileSystem.h"

namespace corvalo::tools::lua {

namespace {

constexpr char kUsage[] = "usage: corvalo-tool lua run [--disc DIR] FILE\n";

void PrintLine(const char* line, size_t length) {
    std::fwrite(line, 1, length, stdout);
    std::fputc('\n', stdout);
}


}  // namespace

int RunLua(int argc, const char* const* argv) {
    const char* disc = nullptr;
    const char* file = nullptr;
    if (argc < 2 || std::strcmp(argv[1], "run") != 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--disc") == 0 && i + 1 < argc) disc = argv[++i];
        else if (argv[i][0] != '-' && !file) file = argv[i];
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!file) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "lua: cannot read %s\n", file);
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!platform::os::Init() || (disc && !corvalo::tools::OpenToolDisc(disc))) {
        std::fputs("lua: the platform or the disc did not start\n", stderr);
        return 1;
    }
    Lua::Manager binder;
    Vyk::cLuaStateManager manager(Vyk::kChallengeLuaPoolSize, &binder);
    if (!manager.Init(&binder)) {
        std::fputs("lua: the state did not start\n", stderr);
        return 1;
    }
    Vyk::SetLuaPrintHandler(PrintLine);
    lua_State* L = manager.GetLuaState();
    const std::string chunkName = std::string("@") + file;
    char report[2048] = {};
    bool ok = Vyk::LoadBufferChunk(L, source.data(), source.size(), chunkName.c_str(), false) == 0;
    if (!ok) std::snprintf(report, sizeof report, "%s", lua_tostring(L, -1));
    else ok = Vyk::LuaProtectedCall(L, 0, 0, report, sizeof report);
    std::fflush(stdout);
    Vyk::SetLuaPrintHandler(nullptr);
    if (!ok) {
        std::fprintf(stderr, "lua: %s\n", report);
        return 1;
    }
    return 0;
}

}  // namespace corvalo::tools::lua
