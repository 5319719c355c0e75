# Two entry points: `make run` and `make test`. Both install missing packages, configure and build.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test test-asan bench clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Started in the built data folder (data/ plus the generated content): the program looks for its
# application script in the folder it starts in before any folder near the executable.
run: build
	@cd $(BUILD)/data && $(abspath $(BUILD))/app/restaurant

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer, in its own build folder.
test-asan:
	@$(MAKE) --no-print-directory test BUILD=build-asan CMAKE_FLAGS="-DNX2_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DNX2_BUILD_BENCH=OFF"

clean:
	@rm -rf build build-asan
