# The two commands of the project:
#   make play   build the game and play it in this terminal
#   make test   build everything and run every test, then again with sanitizers
# Both install what a fresh Debian machine lacks first.

BUILD       ?= build
ASAN_BUILD  ?= build-asan
PLAY_DIR    ?= play
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages: to build and play, and the extra ones the tests use.
PLAY_PACKAGES := cmake g++ make pkg-config gzip googletest libgtest-dev libbenchmark-dev \
                 libsdl2-dev zlib1g-dev console-setup-linux
TEST_PACKAGES := $(PLAY_PACKAGES) tmux xvfb xdotool imagemagick x11-apps clang libclang-rt-14-dev

.PHONY: all build play test test-release test-asan deps-play deps-test bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

deps-play:
	@scripts/install-packages.sh $(PLAY_PACKAGES)

deps-test:
	@scripts/install-packages.sh $(TEST_PACKAGES)

# The score record lives in $(PLAY_DIR)/highscor.rqp; the first play seeds it
# from the starter record (the game itself never creates it).
play: deps-play
	@echo "Building the game (the log is in $(BUILD)/build.log)..."
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) >$(BUILD)/build.log 2>&1 || { cat $(BUILD)/build.log; exit 1; }
	@mkdir -p $(PLAY_DIR)
	@test -e $(PLAY_DIR)/highscor.rqp || cp data/highscor.rqp $(PLAY_DIR)/highscor.rqp
	@cd $(PLAY_DIR) && ../$(BUILD)/rqpa

test: deps-test test-release test-asan

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRQPA_SANITIZE=ON -DRQPA_BENCH=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

bench: deps-test build
	scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
