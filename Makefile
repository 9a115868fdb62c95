# Front door. `make run` starts the launcher against the demo community;
# `make test` builds and runs every test. Both install what they need first.

BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_WIN  ?= build-win
BUILD_DEMO ?= build-demo
BUILD_FUZZ ?= build-fuzz
BUILD_TSAN ?= build-tsan
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# These builds carry no release keys: they are for development and tests, and
# say so, since a release build without keys stops (cmake/TrustedKeys.cmake).
UNSIGNED   := -DVDH_ALLOW_UNSIGNED_UPDATES=ON

.PHONY: all deps build build-asan build-win build-fuzz build-tsan run run-fresh test test-linux test-asan test-win test-e2e test-win-e2e test-fuzz fuzz tsan format format-check bench clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(UNSIGNED) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DVDH_SANITIZE=ON -DVDH_BUILD_APP=OFF $(UNSIGNED) >/dev/null
	cmake --build $(BUILD_ASAN) -j $(JOBS)

build-win: deps
	cmake -S . -B $(BUILD_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release $(UNSIGNED) >/dev/null
	cmake --build $(BUILD_WIN) -j $(JOBS)

# libFuzzer targets, clang with ASan and UBSan. Warnings stay errors in the
# ordinary builds; these two look for crashes and races, not warnings.
build-fuzz: deps
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVDH_FUZZ=ON -DVDH_BUILD_APP=OFF -DVDH_WERROR=OFF $(UNSIGNED) >/dev/null
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_targets

# The tests that run threads, under ThreadSanitizer.
build-tsan: deps
	cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVDH_TSAN=ON -DVDH_BUILD_APP=OFF -DVDH_WERROR=OFF $(UNSIGNED) >/dev/null
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target pure_tests loopback_tests system_tests

# Builds only what the demo runs, in its own folder; the demo's data folder and
# client stay between runs, run-fresh starts the player over.
run: deps
	VDH_DEMO_BUILD=$(BUILD_DEMO) bash scripts/run-demo.sh

run-fresh: deps
	rm -rf demo/dados demo/jogo demo/launcher
	VDH_DEMO_BUILD=$(BUILD_DEMO) bash scripts/run-demo.sh

test: format-check test-linux test-asan test-win test-e2e test-win-e2e test-fuzz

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

# Every kept corpus case once, then a few seconds of fuzzing per target.
test-fuzz: build-fuzz
	bash scripts/fuzz.sh $(BUILD_FUZZ) smoke

# Up to 10^7 executions (or FUZZ_SECONDS) per target.
fuzz: build-fuzz
	bash scripts/fuzz.sh $(BUILD_FUZZ) full

tsan: build-tsan
	bash scripts/test-tsan.sh $(BUILD_TSAN)

format:
	find src tests tools bench fuzz -name '*.cc' -o -name '*.h' -o -name '*.cpp' | xargs clang-format -i

format-check:
	@bash scripts/format-check.sh

bench: build
	bash bench/run.sh $(BUILD)
	bash bench/run-update.sh $(BUILD)
	bash bench/run-install.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_WIN) $(BUILD_DEMO) $(BUILD_FUZZ) $(BUILD_TSAN)
