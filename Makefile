# Front door of the Ruv build.
#
#   make run     install what is missing, build build/release, run Ruv on the first
#                examples/*.ruvpat (or with no document when there is none)
#   make test    install what is missing, build build/test (Debug, sanitizers) and run
#                every test with ctest; build the fuzz targets with clang in build/fuzz
#                and run each once over its seed corpus; build build/release whole
#                with its benchmarks (not run); a test that fails once fails the run
#   make bench   build the benchmarks in build/release and run them
#   make fuzz    build the fuzz targets with clang in build/fuzz and run each for
#                FUZZ_SECONDS (default 180) on its seed corpus (fuzz/corpus/<name>)
#   make clean   remove build/
#   make         build everything in build/release (benchmarks aside)
#
# Each build folder is configured once; after that CMake re-runs itself when needed.

SHELL := /bin/bash
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
GENERATOR := -G Ninja

.DEFAULT_GOAL := build
.PHONY: deps build build-app build-test build-fuzz build-release run test bench fuzz clean

deps:
	@scripts/install-deps

$(RELEASE_DIR)/build.ninja: | deps
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DRUV_SANITIZE=OFF

$(TEST_DIR)/build.ninja: | deps
	cmake -S . -B $(TEST_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DRUV_SANITIZE=ON

build: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-app: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target ruv_app

run: build-app
	@shopt -s nullglob; documents=(examples/*.ruvpat); \
	first=$$(printf '%s\n' "$${documents[@]}" | LC_ALL=C sort | head -n 1); \
	if [[ -n $$first ]]; then \
		echo "$(RELEASE_DIR)/bin/Ruv $$first" >&2; exec $(RELEASE_DIR)/bin/Ruv "$$first"; \
	else \
		echo "$(RELEASE_DIR)/bin/Ruv" >&2; exec $(RELEASE_DIR)/bin/Ruv; \
	fi

build-test: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)

# The optimised tree is built whole with the tests, its benchmarks too (not run), so
# that nothing of it (its own link of the library and the bundles, a benchmark) stops
# building unseen.
build-release: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target ruv_benchmarks

test: build-test build-fuzz build-release
	cd $(TEST_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	cd $(FUZZ_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

bench: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target ruv_run_benchmarks

FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 180
# Every fuzz/<name>_fuzz.cpp, as fuzz/CMakeLists.txt finds them.
FUZZERS := $(sort $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp)))

$(FUZZ_DIR)/build.ninja: | deps
	@scripts/install-deps-fuzz
	cmake -S fuzz -B $(FUZZ_DIR) $(GENERATOR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

build-fuzz: deps $(FUZZ_DIR)/build.ninja
	@scripts/install-deps-fuzz
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target ruv_fuzzers

fuzz: build-fuzz
	@set -e; for name in $(FUZZERS); do \
		mkdir -p $(FUZZ_DIR)/corpus/$$name $(FUZZ_DIR)/artifacts/$$name; \
		echo "== $$name ($(FUZZ_SECONDS) s)"; \
		LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan-suppressions.txt \
		ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
			$(FUZZ_DIR)/fuzz/$${name}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/artifacts/$$name/ $(FUZZ_DIR)/corpus/$$name fuzz/corpus/$$name; \
	done

clean:
	rm -rf build
