# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# The build type defaults to CMake's (Release: -O2 without debug information);
# `make BUILD_TYPE=RelWithDebInfo ...` for a debugger.
BUILD_TYPE ?=
CTEST_ARGS ?=
# Compiles are cached by ccache (installed by deps), keyed on paths relative to
# this folder so that another clone of the project reuses them.
export CCACHE_BASEDIR := $(CURDIR)
LAUNCHER := -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache

.PHONY: deps configure build test fuzz run format clean

deps:
	@bash scripts/install-deps

# deps has installed mingw-w64, wine, clang and clang-format, so the Windows
# host tests, the fuzz targets and the format test are required here.
configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DTAVRIN_REQUIRE_WINDOWS_HOST_TESTS=ON \
		-DTAVRIN_REQUIRE_FUZZ_TESTS=ON -DTAVRIN_REQUIRE_FORMAT_TEST=ON $(LAUNCHER) \
		$(if $(BUILD_TYPE),-DCMAKE_BUILD_TYPE=$(BUILD_TYPE)) >/dev/null

# The level reaches the fuzz build inside this one too.
build: configure
	@CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) cmake --build $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# Every fuzz target for 10 million inputs (the suite gives each a short run).
fuzz: build
	@bash scripts/run-fuzzers $(BUILD_DIR)/fuzz full

run: build
	@bash scripts/run-player $(BUILD_DIR)

# Applies .clang-format to every source of app/ and kit/ that git knows; the
# suite's format test checks it.
format: deps
	@bash scripts/format

clean:
	rm -rf $(BUILD_DIR)
