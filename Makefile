# Pelmora: `make test` installs, builds and runs every test; `make run` starts the program.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=
# Warnings are errors for the checks CI runs (`make test` and its parts), not
# for a plain `make build` or `make run` on a compiler newer than ours.
WERROR     ?= OFF
test check asan-test fuzz: WERROR = ON

.PHONY: all deps configure build run test check asan-test format-check format fuzz bench clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPELMORA_WERROR=$(WERROR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program alone (no tests, no benchmark) and opens its window.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target pelmora
	./$(BUILD)/bin/pelmora

# Every test: the main build's tests, the unit and integration tests again
# under AddressSanitizer and UBSan, the fuzz targets for a bounded time
# (FUZZ_SECONDS each, default 60), and the source format.
test: check asan-test fuzz format-check

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

asan-test: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON -DPELMORA_WERROR=$(WERROR) \
	  -DPELMORA_BUILD_WINDOW=OFF -DPELMORA_BUILD_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -L 'unit|integration'

FORMAT_SOURCES = $(shell git ls-files -co --exclude-standard -- '*.cpp' '*.h' | grep -v '^build')

format-check: deps
	clang-format --dry-run --Werror $(FORMAT_SOURCES)

format:
	clang-format -i $(FORMAT_SOURCES)

fuzz: deps
	FUZZ_BUILD=$(FUZZ_BUILD) PELMORA_WERROR=$(WERROR) bash scripts/run-fuzzers.sh

bench: build
	./$(BUILD)/bin/pelmora-bench

# Every build folder: the main, sanitizer and fuzz builds and any other build*.
clean:
	rm -rf $(sort $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) build $(wildcard build-*))
