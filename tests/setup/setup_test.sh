#!/usr/bin/env bash
# scripts/setup against stubs of the package tools, in a folder of its own: the Lua fetch online,
# offline and on a system that is not Debian, and what each leaves in the package configuration.
#
#   setup_test.sh REPO SCRATCH
set -uo pipefail
repo=$1
scratch=$2
failures=0

fail() { echo "FAIL ($name): $*"; failures=$((failures + 1)); }

# A fresh world: stub tools on PATH, an apt folder, an os-release file and a cache.
#   world NETWORK(online|offline) OS_ID DEB_SRC(yes|no)
world() {
    rm -rf "$scratch" && mkdir -p "$scratch/bin" "$scratch/apt/sources.list.d" "$scratch/cache"
    printf 'ID=%s\nVERSION_CODENAME=bookworm\n' "$2" > "$scratch/os-release"
    [ "$3" = yes ] && printf 'deb-src http://example.invalid/debian bookworm main\n' > "$scratch/apt/sources.list"
    cat > "$scratch/bin/dpkg-query" <<'STUB'
#!/bin/sh
printf 'install ok installed'
STUB
    cat > "$scratch/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
    cat > "$scratch/bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >> "$scratch/apt-get.calls"
case "\$*" in
  *update*) exit 0 ;;
  *source*)
    if [ "$1" = offline ]; then
      echo "E: You must put some 'deb-src' URIs in your sources.list" >&2
      exit 100
    fi
    mkdir -p lua-5.1.5/src && echo '/* lua.h */' > lua-5.1.5/src/lua.h
    tar -czf lua5.1_5.1.5.orig.tar.gz lua-5.1.5 && rm -rf lua-5.1.5 ;;
esac
exit 0
STUB
    chmod +x "$scratch/bin/"*
}

run_setup() {
    PATH="$scratch/bin:$PATH" CORVALO_CACHE="$scratch/cache" CORVALO_APT_DIR="$scratch/apt" \
        CORVALO_OS_RELEASE="$scratch/os-release" "$repo/scripts/setup" >"$scratch/out" 2>"$scratch/err"
}

left_lists() { ls "$scratch/apt/sources.list.d"; }

name="online Debian without deb-src"
world online debian no
run_setup; code=$?
[ "$code" -eq 0 ] || fail "exit $code: $(cat "$scratch/err")"
[ -f "$scratch/cache/lua5.1/src/src/lua.h" ] || fail "no unpacked lua.h"
[ "$(cat "$scratch/cache/lua5.1.path" 2>/dev/null)" = "$scratch/cache/lua5.1/src" ] || fail "lua5.1.path not written"
[ -z "$(left_lists)" ] || fail "source list left behind: $(left_lists)"
grep -q source "$scratch/apt-get.calls" || fail "apt-get source never called"

name="offline Debian without deb-src"
world offline debian no
run_setup; code=$?
[ "$code" -eq 1 ] || fail "exit $code"
grep -qx 'setup: cannot fetch the Lua 5.1 sources (network?)' "$scratch/err" || fail "said: $(cat "$scratch/err")"
[ -z "$(left_lists)" ] || fail "source list left behind: $(left_lists)"
[ ! -e "$scratch/cache/lua5.1" ] || fail "a half fetch left in the cache"

name="not Debian, no deb-src"
world online ubuntu no
run_setup; code=$?
[ "$code" -eq 1 ] || fail "exit $code"
grep -q "no 'deb-src' entry under $scratch/apt" "$scratch/err" || fail "said: $(cat "$scratch/err")"
[ -z "$(left_lists)" ] || fail "a source list written: $(left_lists)"
[ ! -e "$scratch/apt-get.calls" ] || ! grep -q source "$scratch/apt-get.calls" || fail "fetched anyway"

name="a system with its own deb-src"
world online ubuntu yes
run_setup; code=$?
[ "$code" -eq 0 ] || fail "exit $code: $(cat "$scratch/err")"
[ -z "$(left_lists)" ] || fail "a source list written: $(left_lists)"
[ -f "$scratch/cache/lua5.1/src/src/lua.h" ] || fail "no unpacked lua.h"

name="second run only checks"
run_setup; code=$?
[ "$code" -eq 0 ] || fail "exit $code"
[ "$(grep -c source "$scratch/apt-get.calls")" -eq 1 ] || fail "fetched again"

rm -rf "$scratch"
[ "$failures" -eq 0 ] && echo "setup: all cases passed"
exit $((failures > 0))
