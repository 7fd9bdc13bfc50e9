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
file(GLOB _lua_files RELATIVE ${LUA51_SOURCE_DIR}/src ${LUA51_SOURCE_DIR}/src/*.c ${LUA51_SOURCE_DIR}/src/*.h)
set(_lua_srcs)
foreach(f IN LISTS _lua_files)
  if(f MATCHES "^(lua|luac|print)\\.c$" OR f STREQUAL "luaconf.h")
    continue()
  endif()
  configure_file(${LUA51_SOURCE_DIR}/src/${f} ${_lua_out}/${f} COPYONLY)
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
list(LENGTH _edits _n)
math(EXPR _last "${_n} - 1")
foreach(i RANGE 0 ${_last} 2)
  math(EXPR j "${i} + 1")
  list(GET _edits ${i} _from)
  list(GET _edits ${j} _to)
  string(FIND "${_conf}" "${_from}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "luaconf.h: expected text not found: ${_from}")
  endif()
  string(REPLACE "${_from}" "${_to}" _conf "${_conf}")
endforeach()
file(WRITE ${_lua_out}/luaconf.h.new "${_conf}")
configure_file(${_lua_out}/luaconf.h.new ${_lua_out}/luaconf.h COPYONLY)

add_library(lua51 STATIC ${_lua_srcs})
target_include_directories(lua51 SYSTEM PUBLIC ${_lua_out})
# No LUA_USE_LINUX: no dynamic loading and no popen.
target_compile_options(lua51 PRIVATE -w)
target_compile_definitions(lua51 PRIVATE LUA_USE_MKSTEMP)
target_link_libraries(lua51 PUBLIC m)
