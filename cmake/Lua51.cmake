# Lua 5.1 from Debian's source package (fetched by scripts/setup into a cache outside the tree),
# compiled as a static library with single-precision numbers. The sources are copied under the
# build folder and luaconf.h is edited there; nothing of Lua lives in the repository.

set(_cache "$ENV{CORVALO_CACHE}")
if(NOT _cache)
  if(DEFINED ENV{XDG_CACHE_HOME})
    set(_cache "$ENV{XDG_CACHE_HOME}/corvalo")
  else()
    set(_cache "$ENV{HOME}/.cache/corvalo")
  endif()
endif()
if(NOT LUA51_SOURCE_DIR AND EXISTS "${_cache}/lua5.1.path")
  file(STRINGS "${_cache}/lua5.1.path" _lua_path LIMIT_COUNT 1)
  set(LUA51_SOURCE_DIR "${_lua_path}" CACHE PATH "Unpacked lua5.1 source package")
endif()
if(NOT LUA51_SOURCE_DIR OR NOT EXISTS "${LUA51_SOURCE_DIR}/src/lua.h")
  message(FATAL_ERROR "Lua 5.1 sources not found: run scripts/setup (or set LUA51_SOURCE_DIR)")
endif()

set(_lua_out ${CMAKE_BINARY_DIR}/lua51)

# _lua_replace(<var> <file> <from> <to> ...): replaces in the text of <var> each <from> by its <to>;
# a <from> that is missing stops the configuration, so a changed source package cannot slip past an
# edit (<file> names it). @SEMI@ stands for a semicolon, which would split the arguments.
function(_lua_replace var file)
  set(_text "${${var}}")
  set(_pairs ${ARGN})
  list(LENGTH _pairs _n)
  math(EXPR _last "${_n} - 1")
  foreach(i RANGE 0 ${_last} 2)
    math(EXPR j "${i} + 1")
    list(GET _pairs ${i} _from)
    list(GET _pairs ${j} _to)
    string(REPLACE "@SEMI@" ";" _from "${_from}")
    string(REPLACE "@SEMI@" ";" _to "${_to}")
    string(FIND "${_text}" "${_from}" _at)
    if(_at EQUAL -1)
      message(FATAL_ERROR "${file}: expected text not found: ${_from}")
    endif()
    string(REPLACE "${_from}" "${_to}" _text "${_text}")
  endforeach()
  set(${var} "${_text}" PARENT_SCOPE)
endfunction()

# _lua_write(<file> <text>): the edited copy of <file> in the build folder, rewritten only on change.
function(_lua_write file text)
  file(WRITE ${_lua_out}/${file}.new "${text}")
  configure_file(${_lua_out}/${file}.new ${_lua_out}/${file} COPYONLY)
endfunction()

# _lua_edit(<file> <from> <to> ...): copies <file> with each <from> replaced by its <to>.
function(_lua_edit file)
  file(READ ${LUA51_SOURCE_DIR}/src/${file} _text)
  _lua_replace(_text ${file} ${ARGN})
  _lua_write(${file} "${_text}")
endfunction()

# Undefined behaviour a script can reach, made defined: float-to-integer casts of numbers out of
# range, integer overflow at the extremes of int, and C loops no instruction count can stop.
set(_lua_edited lauxlib.h lauxlib.c lstrlib.c ltable.c lbaselib.c ldebug.c)
# luaL_checkint and luaL_optint saturate to int (the plain cast truncates 64-bit integers).
_lua_edit(lauxlib.h
  "#define luaL_checkint(L,n)\t((int)luaL_checkinteger(L, (n)))"
  "#define luaL_checkint(L,n)\t(luaL_checkintsat(L, (n)))"
  "#define luaL_optint(L,n,d)\t((int)luaL_optinteger(L, (n), (d)))"
  "#define luaL_optint(L,n,d)\t(luaL_optintsat(L, (n), (d)))"
  "LUALIB_API lua_Integer (luaL_checkinteger) (lua_State *L, int numArg)@SEMI@"
  "LUALIB_API lua_Integer (luaL_checkinteger) (lua_State *L, int numArg)@SEMI@\nLUALIB_API int (luaL_checkintsat) (lua_State *L, int numArg)@SEMI@\nLUALIB_API int (luaL_optintsat) (lua_State *L, int numArg, int def)@SEMI@")
_lua_edit(lauxlib.c
  "LUALIB_API lua_Integer luaL_checkinteger (lua_State *L, int narg) {"
  "static int sat_int (lua_Integer d) {\n  return d > INT_MAX ? INT_MAX : (d < INT_MIN ? INT_MIN : (int)d)@SEMI@\n}\n\nLUALIB_API int luaL_checkintsat (lua_State *L, int narg) {\n  return sat_int(luaL_checkinteger(L, narg))@SEMI@\n}\n\nLUALIB_API int luaL_optintsat (lua_State *L, int narg, int def) {\n  return sat_int(luaL_optinteger(L, narg, def))@SEMI@\n}\n\nLUALIB_API lua_Integer luaL_checkinteger (lua_State *L, int narg) {")
# string.rep: no decrement past INT_MIN and no billions of empty appends; string.format: integers
# through the saturating conversion; pattern matching counts each step (lua_patternstep, set by
# the host to charge the running instruction budget).
_lua_edit(lstrlib.c
  "  while (n-- > 0)\n    luaL_addlstring(&b, s, l)@SEMI@"
  "  if (l == 0) n = 0@SEMI@\n  for (@SEMI@ n > 0@SEMI@ n--)\n    luaL_addlstring(&b, s, l)@SEMI@"
  "sprintf(buff, form, (int)luaL_checknumber(L, arg))@SEMI@"
  "sprintf(buff, form, luaL_checkint(L, arg))@SEMI@"
  "sprintf(buff, form, (LUA_INTFRM_T)luaL_checknumber(L, arg))@SEMI@"
  "sprintf(buff, form, (LUA_INTFRM_T)luaL_checkinteger(L, arg))@SEMI@"
  "sprintf(buff, form, (unsigned LUA_INTFRM_T)luaL_checknumber(L, arg))@SEMI@"
  "sprintf(buff, form, (unsigned LUA_INTFRM_T)luaL_checkinteger(L, arg))@SEMI@"
  "  init: /* using goto's to optimize tail recursion */\n"
  "  init: /* using goto's to optimize tail recursion */\n  if (lua_patternstep) lua_patternstep(ms->L)@SEMI@\n"
  "static const char *match (MatchState *ms, const char *s, const char *p)@SEMI@"
  "static const char *match (MatchState *ms, const char *s, const char *p)@SEMI@\nvoid (*lua_patternstep) (lua_State *L) = NULL@SEMI@")
# The array-part test without key-1 overflowing for the key INT_MIN.
_lua_edit(ltable.c
  "  if (cast(unsigned int, key-1) < cast(unsigned int, t->sizearray))\n    return &t->array[key-1]@SEMI@"
  "  if (cast(unsigned int, key)-1u < cast(unsigned int, t->sizearray))\n    return &t->array[cast(unsigned int, key)-1u]@SEMI@")
# An error raised by a hook leaves hooks off; the error handler (xpcall's) runs with them on again,
# so a budget bounds it too. An error inside it calls it again, to the C-call limit, as any error does.
_lua_edit(ldebug.c
  "    luaD_call(L, L->top - 2, 1)@SEMI@  /* call it */"
  "    L->allowhook = 1@SEMI@\n    luaD_call(L, L->top - 2, 1)@SEMI@  /* call it */")
# A coroutine runs under the hook of the thread resuming it, so a budget reaches into coroutines
# made before it was set.
_lua_edit(lbaselib.c
  "  lua_setlevel(L, co)@SEMI@\n  status = lua_resume(co, narg)@SEMI@"
  "  lua_setlevel(L, co)@SEMI@\n  lua_sethook(co, lua_gethook(L), lua_gethookmask(L), lua_gethookcount(L))@SEMI@\n  status = lua_resume(co, narg)@SEMI@")
file(GLOB _lua_files RELATIVE ${LUA51_SOURCE_DIR}/src ${LUA51_SOURCE_DIR}/src/*.c ${LUA51_SOURCE_DIR}/src/*.h)
set(_lua_srcs)
foreach(f IN LISTS _lua_files)
  if(f MATCHES "^(lua|luac|print)\\.c$" OR f STREQUAL "luaconf.h")
    continue()
  endif()
  if(NOT f IN_LIST _lua_edited)
    configure_file(${LUA51_SOURCE_DIR}/src/${f} ${_lua_out}/${f} COPYONLY)
  endif()
  if(f MATCHES "\\.c$")
    list(APPEND _lua_srcs ${_lua_out}/${f})
  endif()
endforeach()

file(READ ${LUA51_SOURCE_DIR}/src/luaconf.h _conf)
set(_edits
  "#define LUA_NUMBER_DOUBLE\n" "/* numbers are single precision */\n"
  "#define LUA_NUMBER\tdouble" "#define LUA_NUMBER\tfloat"
  "#define LUA_NUMBER_SCAN\t\t\"%lf\"" "#define LUA_NUMBER_SCAN\t\t\"%f\""
  "#define LUA_NUMBER_FMT\t\t\"%.14g\"" "#define LUA_NUMBER_FMT\t\t\"%.7g\""
  "#define lua_str2number(s,p)\tstrtod((s), (p))" "#define lua_str2number(s,p)\tstrtof((s), (p))"
  # Float to integer saturates (NaN gives the lowest value) as the console's conversion does; the
  # plain cast is undefined for numbers out of range, which scripts and loaded tables can hold.
  "#define lua_number2int(i,d)\t((i)=(int)(d))"
  "#define lua_number2int(i,d)\t((i)=((d)>=2147483647.0f?2147483647:((d)>-2147483648.0f?(int)(d):(-2147483647-1))))"
  "#define lua_number2integer(i,d)\t((i)=(lua_Integer)(d))"
  "#define lua_number2integer(i,d)\t((i)=((d)>=9223372036854775807.0f?(lua_Integer)9223372036854775807LL:((d)>-9223372036854775808.0f?(lua_Integer)(d):(lua_Integer)(-9223372036854775807LL-1))))")
_lua_replace(_conf luaconf.h ${_edits})
string(FIND "${_conf}" "#endif" _end REVERSE)
string(SUBSTRING "${_conf}" 0 ${_end} _head)
string(SUBSTRING "${_conf}" ${_end} -1 _tail)
set(_conf "${_head}/* Called at each step of pattern matching when set (the host's instruction budget). */\nstruct lua_State;\nextern void (*lua_patternstep) (struct lua_State *L);\n\n${_tail}")
_lua_write(luaconf.h "${_conf}")

add_library(lua51 STATIC ${_lua_srcs})
target_include_directories(lua51 SYSTEM PUBLIC ${_lua_out})
# No LUA_USE_LINUX: no dynamic loading and no popen.
target_compile_options(lua51 PRIVATE -w)
target_compile_definitions(lua51 PRIVATE LUA_USE_MKSTEMP)
target_link_libraries(lua51 PUBLIC m)
