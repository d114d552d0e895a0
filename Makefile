# Front door of the Ruv build.
#
#   make run     install what is missing, build build/release, run Ruv on the first
#                examples/*.ruvpat (or with no document when there is none)
#   make test    install what is missing, build build/test (Debug, sanitizers) and run
#                every test with ctest
#   make bench   build the benchmarks in build/release and run them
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
.PHONY: deps build build-app build-test run test bench clean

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

test: build-test
	cd $(TEST_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

bench: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target ruv_run_benchmarks

clean:
	rm -rf build
