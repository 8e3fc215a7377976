# The two commands of the README. Each installs what is missing, configures, builds and runs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# make fuzz: seconds per fuzz target, and the build folder of the clang/libFuzzer build.
FUZZ_SECONDS ?= 300
FUZZ_BUILD_DIR ?= build-fuzz

.PHONY: all deps configure build test run bench fuzz format format-check clean

all: build

deps:
	./scripts/install-deps.sh

# Configures only a new build folder or one set up with other flags: later changes to the
# CMake files are picked up by the build itself, and configuring again costs a run seconds.
configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || [ "$$(cat $(BUILD_DIR)/.make-cmake-flags 2>/dev/null)" != "$(CMAKE_FLAGS)" ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) && printf '%s\n' "$(CMAKE_FLAGS)" > $(BUILD_DIR)/.make-cmake-flags; \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

# Only the program and what it reads beside it: a first start does not wait for every test.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tallyport_program
	$(BUILD_DIR)/bin/tallyport

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

fuzz: deps
	FUZZ_JOBS=$(JOBS) ./scripts/run-fuzz.sh $(FUZZ_SECONDS) $(FUZZ_BUILD_DIR)

# Applies .clang-format to every tracked C++ source; format-check lists what it would change.
format: deps
	./scripts/format.sh

format-check: deps
	./scripts/format.sh --check

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_BUILD_DIR)
