# Convenience front end to the CMake build. Every target configures the
# build directory itself, so each works on a fresh clone. CMAKE_ARGS go to
# that first configuration, e.g. CMAKE_ARGS=-DSCANSIFT_BUILD_TESTS=OFF on a
# machine without GoogleTest.

BUILD ?= build
SIZE ?= 1G
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

.PHONY: all build program example plot test test-packaging test-long sanitize bench bench-compressed fuzz fuzz-smoke install clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The program alone, without the tests, bench tools and manual page.
program: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target scansift

# The main job on the bundled example: every scan into its own file.
EXAMPLE_OUT ?= out/example
example: program
	rm -rf $(EXAMPLE_OUT) && mkdir -p $(EXAMPLE_OUT)
	$(BUILD)/scansift examples/demo.spec $(EXAMPLE_OUT)/demo dat
	@ls -l $(EXAMPLE_OUT)

# The README picture: gnuplot plots examples/demo.spec from scansift's output.
plot: program
	gnuplot -e "scansift='$(BUILD)/scansift'" doc/plot_example.gp
	@ls -l doc/images/demo.png

# Everything but the long tests and the packaging tests: a few seconds.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE 'long|packaging'

# The installation, the Debian package and the build without GoogleTest.
test-packaging: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L packaging

# The long tests (label long): a file above 4 GiB and the peak-memory figures.
test-long: build
	ctest --test-dir $(BUILD) --output-on-failure -L long --verbose

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSCANSIFT_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir build-sanitize --output-on-failure -j $(JOBS) -LE 'long|packaging'

# The libFuzzer targets (clang: fuzz_run, fuzz_format, fuzz_blocks, fuzz_reader): FUZZ_SECONDS of fuzzing, FUZZ_JOBS workers.
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 1
fuzz:
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSCANSIFT_FUZZ=ON -DSCANSIFT_BUILD_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_run fuzz_format fuzz_blocks fuzz_reader
	fuzz/run_fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

# A short run for CI: the target builds and the seeds run clean.
fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=60 FUZZ_JOBS=1

bench: build
	bench/run_bench.sh --build $(BUILD) --size $(SIZE)
	@if ls $(BUILD)/python/scansift*.so >/dev/null 2>&1; then \
	  /usr/bin/python3 bench/python_bench.py --build $(BUILD) --size 100M; \
	else echo "bench: no Python module built, its figures skipped"; fi

# Compressed input: native gzip/zstd reading against zcat/zstd -dc pipes.
bench-compressed: build
	bench/compressed_bench.sh --build $(BUILD) --size $(SIZE)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz out
