# Front door. `make run` starts the launcher against the demo community;
# `make test` builds and runs every test. Both install what they need first.

BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_WIN  ?= build-win
BUILD_DEMO ?= build-demo
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build build-asan build-win run test test-linux test-asan test-win test-e2e test-win-e2e format format-check bench clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DVDH_SANITIZE=ON -DVDH_BUILD_APP=OFF >/dev/null
	cmake --build $(BUILD_ASAN) -j $(JOBS)

build-win: deps
	cmake -S . -B $(BUILD_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD_WIN) -j $(JOBS)

run: build
	VDH_DEMO_BUILD=$(BUILD_DEMO) bash scripts/run-demo.sh

test: format-check test-linux test-asan test-win test-e2e test-win-e2e

test-linux: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS) -E '^app\.'

test-win: build-win
	bash scripts/test-win.sh $(BUILD_WIN)

test-e2e: build
	bash scripts/test-e2e.sh $(BUILD)

# The player's flows in the Windows build under wine, in Chromium.
test-win-e2e: build build-win
	bash scripts/test-win-e2e.sh $(BUILD) $(BUILD_WIN)

format:
	find src tests tools bench -name '*.cc' -o -name '*.h' -o -name '*.cpp' | xargs clang-format -i

format-check:
	@bash scripts/format-check.sh

bench: build
	bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_WIN) $(BUILD_DEMO)
