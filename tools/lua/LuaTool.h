#pragma once
// corvalo-tool lua run [--disc DIR] FILE: runs a script in a state built as the game builds its
// challenge state (same libraries, same sandbox, same pool).

namespace corvalo::tools::lua {
int RunLua(int argc, const char* const* argv);
}
