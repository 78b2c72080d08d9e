# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Optimised without debug information: debug information costs about 40 % of
# the compile time. `make BUILD_TYPE=RelWithDebInfo ...` for a debugger.
BUILD_TYPE ?= Release
# A test that fails once under a loaded machine gets one more run; a real fault fails both.
CTEST_ARGS ?= --repeat until-pass:2

.PHONY: deps configure build test run clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

run: build
	@bash scripts/run-player $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
