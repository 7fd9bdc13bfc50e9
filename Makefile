# The everyday commands. Each one runs scripts/setup first, which is quick once everything is in place.

BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_CLANG ?= build-clang
BUILD_TSAN ?= build-tsan
BUILD_RELEASE ?= build-release
BUILD_FUZZ ?= build-fuzz
RUNS ?= 100000
FUZZ_SECONDS ?= 600
# Empty: every target tests/fuzz/CMakeLists.txt declares (the list CMake writes at configuration).
FUZZ_TARGETS ?=
JOBS ?= $(shell nproc)
RUN_FRAMES ?= 1800

# ccache: paths relative to the checkout and no hash of the build folder (the build writes paths
# relative to the checkout into its objects), so a clone in another folder hits the cache that
# this one filled.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# Test sources read a precompiled header, which ccache hashes only with these.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: all setup configure build test test-asan test-clang test-tsan fuzz run play bench clean

all: build

setup:
	@scripts/setup

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Dev

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Leaks inside system libraries are dropped by tests/lsan-suppressions.txt (each line one library).
# The unwinder on allocation is set to ASan's fast one, whatever the caller's environment says: the
# full one (fast_unwind_on_malloc=0) leaves a window run stuck at its first frame inside the C
# runtime's unwinder (docs/architecture/build.md).
test-asan: setup
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Dev -DCORVALO_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && LSAN_OPTIONS="suppressions=$(CURDIR)/tests/lsan-suppressions.txt print_suppressions=0" \
	  ASAN_OPTIONS="fast_unwind_on_malloc=1" ctest --output-on-failure -j $(JOBS) --timeout 600

# The same build and tests with clang instead of gcc: code that only one compiler accepts, and
# results that hang on what the language leaves to the compiler, show here.
test-clang: setup
	cmake -S . -B $(BUILD_CLANG) -G Ninja -DCMAKE_BUILD_TYPE=Dev -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD_CLANG) -j $(JOBS)
	cd $(BUILD_CLANG) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The tests of work shared between threads, under ThreadSanitizer (the audio system's load-thread
# phases against the loading screen's update). TSAN_TESTS picks the binaries.
TSAN_TESTS ?= audiosystem_tests
test-tsan: setup
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=Dev -DCORVALO_SANITIZE_THREAD=ON
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target $(TSAN_TESTS)
	@for t in $(TSAN_TESTS); do \
	  bin=$$(find $(BUILD_TSAN) -name $$t -type f -perm -u+x | head -1); \
	  echo "== $$bin"; TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan-suppressions.txt" $$bin || exit 1; \
	done

# The fuzz targets under tests/fuzz, built with clang, libFuzzer and the sanitizers, each run for
# RUNS inputs or FUZZ_SECONDS seconds, whichever ends first, from its seed corpus and the inputs
# that once crashed it (tests/fuzz/cases/NAME), each input bounded to 30 seconds. No length limit is
# given, so libFuzzer takes the longest input of the corpus: every seed and case runs whole. Every target
# runs, whatever an earlier one found; the failed ones are listed at the end and the exit status is
# 1. FUZZ_TARGETS picks some; by default CMake's list. New inputs collect in
# $(BUILD_FUZZ)/fuzz-work/NAME, crashes in $(BUILD_FUZZ)/fuzz-crashes/; the targets' scratch files
# in $(BUILD_FUZZ)/fuzz-tmp.
fuzz: setup
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=Dev -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DCORVALO_FUZZ=ON -DCORVALO_SANITIZE=ON
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_all
	@mkdir -p $(BUILD_FUZZ)/fuzz-crashes $(BUILD_FUZZ)/fuzz-tmp
	@export TMPDIR=$(CURDIR)/$(BUILD_FUZZ)/fuzz-tmp; targets="$(FUZZ_TARGETS)"; \
	test -n "$$targets" || targets=$$(cat $(BUILD_FUZZ)/tests/fuzz/fuzz-targets.txt); \
	failed=""; \
	for t in $$targets; do \
	    echo "== $$t: $(RUNS) runs or $(FUZZ_SECONDS) s"; mkdir -p $(BUILD_FUZZ)/fuzz-work/$$t; \
	    $(BUILD_FUZZ)/tests/fuzz/$${t}_fuzz -runs=$(RUNS) -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
	        -print_final_stats=1 -artifact_prefix=$(BUILD_FUZZ)/fuzz-crashes/$$t- \
	        $(BUILD_FUZZ)/fuzz-work/$$t $(BUILD_FUZZ)/tests/fuzz/corpus/$$t $$(test -d tests/fuzz/cases/$$t && echo tests/fuzz/cases/$$t) \
	        || failed="$$failed $$t"; \
	done; \
	if [ -n "$$failed" ]; then echo "== fuzz targets that failed:$$failed (inputs in $(BUILD_FUZZ)/fuzz-crashes/)"; exit 1; fi; \
	echo "== every fuzz target ran clean"

run: build
	mkdir -p $(BUILD)/disc $(BUILD)/run/frames
	$(BUILD)/code/main/corvalo --disc $(BUILD)/disc --nand $(BUILD)/run/nand --frames $(RUN_FRAMES) \
	    --dump-frames $(BUILD)/run/frames --log $(BUILD)/run/corvalo.log

# The demo level in a window, with sound and the keyboard, mouse and game controllers as the
# Remote (docs/desktop.md).
play: build
	mkdir -p $(BUILD)/disc
	$(BUILD)/code/main/corvalo --disc $(BUILD)/disc --window --start-game

bench: setup
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target benches
	@for b in $(BUILD_RELEASE)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_RELEASE) $(BUILD_FUZZ)
