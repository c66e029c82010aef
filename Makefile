# Pelmora: `make test` installs, builds and runs every test; `make run` starts the program.
# Each kind of build has a folder of its own, so running one never rebuilds another:
#   build/        the program (`make build`, `make run`, `make bench`), warnings allowed
#   build-check/  the release build the checks run, warnings as errors
#   build-asan/   the unit and integration tests under AddressSanitizer and UBSan
#   build-fuzz/   the libFuzzer targets
BUILD       ?= build
CHECK_BUILD ?= build-check
ASAN_BUILD  ?= build-asan
FUZZ_BUILD  ?= build-fuzz
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?=
# The checks CI runs (`make test` and its parts) build with warnings as errors;
# `make build` and `make run` do not (unless WERROR=ON), so a compiler newer than
# ours never stops the program from starting.
WERROR      ?= OFF

.PHONY: all deps configure build run test check asan-test format-check format fuzz bench clean

# Configures the build folder $(1) with Ninja and the cmake options $(2) unless
# it already is: a configure run costs seconds on every `make run`, and
# `cmake --build` configures again by itself whenever a CMakeLists.txt changes.
# Other options (or a folder from another generator) start its cache afresh.
# Ninja finds that nothing changed in a tenth of the time make's files take.
define configure_once
	@if [ -f $(1)/CMakeCache.txt ] && [ "$$(cat $(1)/.configured-with 2>/dev/null)" = "-G Ninja $(strip $(2))" ]; then :; else \
	  echo "cmake --fresh -G Ninja -S . -B $(1) $(strip $(2))" && cmake --fresh -G Ninja -S . -B $(1) $(2) && \
	  echo "-G Ninja $(strip $(2))" > $(1)/.configured-with; fi
endef

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	$(call configure_once,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DPELMORA_WERROR=$(WERROR) $(CMAKE_FLAGS))

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program and pelmora-dispatch alone (no tests, no benchmark) and
# opens the window.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target pelmora pelmora-dispatch
	./$(BUILD)/bin/pelmora

# Every test: the check build's tests, the unit and integration tests again
# under AddressSanitizer and UBSan, the fuzz targets for a bounded time
# (FUZZ_SECONDS each, default 60), and the source format.
test: check asan-test fuzz format-check

check: deps
	$(call configure_once,$(CHECK_BUILD),-DCMAKE_BUILD_TYPE=Release -DPELMORA_WERROR=ON $(CMAKE_FLAGS))
	cmake --build $(CHECK_BUILD) -j $(JOBS)
	ctest --test-dir $(CHECK_BUILD) --output-on-failure -j $(JOBS)

asan-test: deps
	$(call configure_once,$(ASAN_BUILD),-DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON -DPELMORA_WERROR=ON \
	  -DPELMORA_BUILD_WINDOW=OFF -DPELMORA_BUILD_BENCH=OFF)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -L 'unit|integration'

FORMAT_SOURCES = $(shell git ls-files -co --exclude-standard -- '*.cpp' '*.h' | grep -v '^build')

format-check: deps
	clang-format --dry-run --Werror $(FORMAT_SOURCES)

format:
	clang-format -i $(FORMAT_SOURCES)

fuzz: deps
	FUZZ_BUILD=$(FUZZ_BUILD) PELMORA_WERROR=ON bash scripts/run-fuzzers.sh

bench: build
	./$(BUILD)/bin/pelmora-bench

# Every build folder: the program, check, sanitizer and fuzz builds and any other build*.
clean:
	rm -rf $(sort $(BUILD) $(CHECK_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) build $(wildcard build-*))
