# The two commands of the project:
#   make play   build the game and play it in this terminal
#   make test   build everything and run every test, then again with sanitizers
# Both install what a fresh Debian machine lacks first.
#   make install / make uninstall   PREFIX (default /usr/local) and DESTDIR

BUILD       ?= build
ASAN_BUILD  ?= build-asan
PLAY_DIR    ?= play
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages: to build and play, and the extra ones the tests use.
PLAY_PACKAGES := cmake g++ make pkg-config libsdl2-dev zlib1g-dev console-setup-linux
TEST_PACKAGES := $(PLAY_PACKAGES) googletest libgtest-dev libbenchmark-dev tmux xvfb xdotool imagemagick \
                 x11-apps python3 man-db desktop-file-utils clang libclang-rt-14-dev

# The test and CI builds: everything, with warnings as errors. A player's
# build (make play, make install) leaves the tests, the benchmarks and
# -Werror out.
TEST_CONFIG := -DBUILD_TESTING=ON -DRQPA_BENCH=ON -DRQPA_WERROR=ON
PLAY_CONFIG := -DBUILD_TESTING=OFF -DRQPA_BENCH=OFF -DRQPA_WERROR=OFF

.PHONY: all build play test test-release test-asan deps-play deps-test bench clean install uninstall

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(TEST_CONFIG) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

deps-play:
	@scripts/install-packages.sh $(PLAY_PACKAGES)

deps-test:
	@scripts/install-packages.sh $(TEST_PACKAGES)

# The score record lives in $(PLAY_DIR)/highscor.rqp; the first play seeds it
# from the starter record (the game itself never creates it). Only the game
# is built. Ctrl-C ends the game by SIGINT, which reaches make too: the shell
# of the recipe outlives it and ends well, so make leaves without a word.
play: deps-play
	@echo "Building the game (the log is in $(BUILD)/build.log)..."
	@mkdir -p $(BUILD)
	@{ cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(PLAY_CONFIG) && \
	   cmake --build $(BUILD) -j $(JOBS) --target rqpa; } >$(BUILD)/build.log 2>&1 || { cat $(BUILD)/build.log; exit 1; }
	@mkdir -p $(PLAY_DIR)
	@test -e $(PLAY_DIR)/highscor.rqp || cp data/highscor.rqp $(PLAY_DIR)/highscor.rqp
	@trap : INT; cd $(PLAY_DIR) && ../$(BUILD)/rqpa; status=$$?; [ $$status -eq 130 ] || exit $$status

test: deps-test test-release test-asan

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRQPA_SANITIZE=ON $(TEST_CONFIG) -DRQPA_BENCH=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

bench: deps-test build
	scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
