# The everyday commands. Each one runs scripts/setup first, which is quick once everything is in place.

BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_RELEASE ?= build-release
JOBS ?= $(shell nproc)
RUN_FRAMES ?= 300

.PHONY: all setup configure build test test-asan run bench clean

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

test-asan: setup
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Dev -DCORVALO_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS) --timeout 600

run: build
	mkdir -p $(BUILD)/disc $(BUILD)/run/frames
	$(BUILD)/code/main/corvalo --disc $(BUILD)/disc --nand $(BUILD)/run/nand --frames $(RUN_FRAMES) \
	    --dump-frames $(BUILD)/run/frames --log $(BUILD)/run/corvalo.log

bench: setup
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_RELEASE) -j $(JOBS)
	@for b in $(BUILD_RELEASE)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_RELEASE)
