# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# The build type defaults to CMake's (Release: -O2 without debug information);
# `make BUILD_TYPE=RelWithDebInfo ...` for a debugger.
BUILD_TYPE ?=
CTEST_ARGS ?=

.PHONY: deps configure build test run clean

deps:
	@bash scripts/install-deps

# deps has installed mingw-w64 and wine, so the Windows host tests are required here.
configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DTAVRIN_REQUIRE_WINDOWS_HOST_TESTS=ON \
		$(if $(BUILD_TYPE),-DCMAKE_BUILD_TYPE=$(BUILD_TYPE)) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

run: build
	@bash scripts/run-player $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
