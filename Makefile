# The commands of the project:
#   make play      build the game and play it in this terminal
#   make play-window   build the window and play it on the desktop
#                  (both pass ARGS to the game: make play ARGS=--mute)
#   make test      build everything and run every test, then again with
#                  sanitizers, then the web page's tests in a browser
#   make web       build the web page in build-web/
#   make play-web  serve the web page on this machine and say where
# Each installs what a fresh Debian machine lacks first.
#   make install / make uninstall   PREFIX (default /usr/local) and DESTDIR;
#                  a player's record is never touched
#   make deb       a Debian package of the same installation

BUILD       ?= build
ASAN_BUILD  ?= build-asan
WEB_BUILD   ?= build-web
PLAY_DIR    ?= play
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages: to build and play, and the extra ones the tests use.
PLAY_PACKAGES := cmake g++ make pkg-config libsdl2-dev libncurses-dev zlib1g-dev console-setup-linux
# The web page: Emscripten builds it (its tools run on Node.js); the tests
# drive Debian's Chromium and Firefox ESR with puppeteer-core from npm, and
# WebKitGTK with its WebDriver and Selenium, under Xvfb. A Node.js from outside
# Debian brings its own npm, which Debian's npm would replace, so npm is asked
# for only where there is none.
# The page's icons are drawn by the game's icon tool, built for this machine
# with the game's own build, which needs SDL2 and pkg-config.
WEB_PACKAGES := cmake g++ make zlib1g-dev console-setup-linux emscripten nodejs python3 pkg-config libsdl2-dev
WEB_TEST_PACKAGES := $(WEB_PACKAGES) chromium firefox-esr webkit2gtk-driver python3-selenium xvfb \
                     $(if $(shell command -v npm 2>/dev/null),,npm)
TEST_PACKAGES := $(PLAY_PACKAGES) googletest libgtest-dev libbenchmark-dev tmux screen xvfb xdotool openbox imagemagick tesseract-ocr x11-utils \
                 x11-apps python3 man-db desktop-file-utils shellcheck dpkg-dev file lintian clang libclang-rt-14-dev asciinema \
                 $(WEB_TEST_PACKAGES)

# The test and CI builds: everything, with warnings as errors. A player's
# build (make play, make install) leaves the tests, the benchmarks and
# -Werror out.
TEST_CONFIG := -DBUILD_TESTING=ON -DRQPA_BENCH=ON -DRQPA_WERROR=ON
PLAY_CONFIG := -DBUILD_TESTING=OFF -DRQPA_BENCH=OFF -DRQPA_WERROR=OFF

.PHONY: all build play play-window deb test test-release test-asan deps-play deps-test deps-web bench clean install uninstall test-web web play-web

# Where make install puts the game: $(DESTDIR)$(PREFIX)/bin and the rest
# (cmake/Install.cmake). Uninstalling removes the package's files, those of
# earlier layouts too, and never a score record but the starter one in the
# package's own folder.
PREFIX      ?= /usr/local
DESTDIR     ?=
ROOT        := $(DESTDIR)$(PREFIX)
INSTALLED   := bin/rqpa bin/rqpa-window games/rqpa games/rqpa-window libexec/rqpa/rqpa libexec/rqpa/rqpa-window \
               share/doc/rqpa/copyright share/doc/rqpa/changelog.gz share/games/rqpa/highscor.rqp share/man/man6/rqpa.6.gz share/man/man6/rqpa-window.6.gz \
               share/applications/rqpa.desktop share/icons/hicolor/128x128/apps/rqpa.png
EARLIER     := share/man/man6/rqpa.6 share/man/man6/rqpa-window.6 share/rqpa/start-window
INSTALL_DIRS := libexec/rqpa share/doc/rqpa share/games/rqpa

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(TEST_CONFIG) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

deps-play:
	@scripts/install-packages.sh $(PLAY_PACKAGES)

deps-test:
	@scripts/install-packages.sh $(TEST_PACKAGES)

deps-web:
	@scripts/install-packages.sh $(WEB_PACKAGES)

# The score record lives in $(PLAY_DIR)/highscor.rqp; the first play seeds it
# from the starter record (the game itself never creates it). Only the game
# is built. Ctrl-C ends the game by SIGINT (status 130), and a SIGINT from
# the terminal may reach make too: the shell of the recipe outlives both and
# ends well, so make leaves without a word.
# ARGS go to the game as they are written (ARGS=--mute).
ARGS ?=
play: deps-play
	@$(MAKE) --no-print-directory play-build PLAY_TARGET=rqpa
	@trap : INT; cd $(PLAY_DIR) && ../$(BUILD)/rqpa $(ARGS); status=$$?; [ $$status -eq 130 ] || exit $$status

play-window: deps-play
	@$(MAKE) --no-print-directory play-build PLAY_TARGET=rqpa-window
	@trap : INT; cd $(PLAY_DIR) && ../$(BUILD)/rqpa-window $(ARGS); status=$$?; [ $$status -eq 130 ] || exit $$status

# A player's build of one executable, and the play folder with its record.
.PHONY: play-build
play-build:
	@echo "Building $(PLAY_TARGET) (the log is in $(BUILD)/build.log)..."
	@mkdir -p $(BUILD)
	@{ cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(PLAY_CONFIG) && \
	   cmake --build $(BUILD) -j $(JOBS) --target $(PLAY_TARGET); } >$(BUILD)/build.log 2>&1 || { cat $(BUILD)/build.log; exit 1; }
	@mkdir -p $(PLAY_DIR)
	@test -e $(PLAY_DIR)/highscor.rqp || cp data/highscor.rqp $(PLAY_DIR)/highscor.rqp

test: deps-test test-release test-asan test-web

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRQPA_SANITIZE=ON $(TEST_CONFIG) -DRQPA_BENCH=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The page a player builds leaves -Werror out; the tests' build has it.
WEB_CONFIG ?= -DRQPA_WERROR=OFF

# Emscripten's tools find Debian's JavaScript modules (acorn) here whichever
# Node.js runs them.
WEB_ENV := NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}

web: deps-web
	@echo "Building the web page (the log is in $(WEB_BUILD)/build.log)..."
	@mkdir -p $(WEB_BUILD)
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(WEB_CONFIG) >$(WEB_BUILD)/build.log 2>&1 \
		|| { cat $(WEB_BUILD)/build.log; exit 1; }
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) >>$(WEB_BUILD)/build.log 2>&1 || { cat $(WEB_BUILD)/build.log; exit 1; }
	@echo "The page is $(WEB_BUILD)/index.html with index.js, index.wasm, sw.js, its manifest and icons. Serve the folder over HTTP"
	@echo "(make play-web, or python3 -m http.server --bind 127.0.0.1 --directory $(WEB_BUILD)) and open it in a browser."

# Ctrl-C stops the server, and reaches make too: as with make play, the
# recipe's shell outlives it, so make leaves without a word.
play-web: web
	@trap : INT; scripts/serve-web.sh $(WEB_BUILD); status=$$?; [ $$status -eq 130 ] || exit $$status

# The browser tests: their npm tooling is installed from its lock file, with
# no install scripts (nothing downloads a browser).
test-web: deps-test
	@$(MAKE) --no-print-directory web WEB_CONFIG=-DRQPA_WERROR=ON
	cd tests/web && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error
	cd tests/web && RQPA_WEB_BUILD=$(abspath $(WEB_BUILD)) RQPA_BUILD=$(abspath $(BUILD)) node --test *.test.js

# Installs the game from $(BUILD): a player's build, made first when the
# folder holds none, or the one already configured there. The window, its
# desktop entry and its icon come along where the window is built. Files
# of an earlier layout go; a record, wherever it is, stays.
install: deps-play
	@cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DCMAKE_BUILD_TYPE=RelWithDebInfo $(PLAY_CONFIG)) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target rqpa_installables
	@echo "Installing the game under $(ROOT)"
	@DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix '$(PREFIX)' --strip >/dev/null
	@cd '$(ROOT)' && rm -f $(EARLIER)
	@echo "Installed. Play with rqpa or rqpa-window; away from a folder with a record, the record is"
	@echo "\$${XDG_DATA_HOME:-~/.local/share}/rqpa/highscor.rqp, made from $(PREFIX)/share/games/rqpa/highscor.rqp."

uninstall:
	@echo "Removing the game from $(ROOT)"
	@if [ -d '$(ROOT)' ]; then cd '$(ROOT)' && rm -f $(INSTALLED) $(EARLIER) && rmdir $(INSTALL_DIRS) 2>/dev/null; true; fi

# A Debian package of the game, from $(BUILD) as make install takes it, into
# $(DEB_DIR): rqpa_VERSION_ARCH.deb.
DEB_PACKAGES := $(PLAY_PACKAGES) dpkg-dev file
DEB_DIR     ?= $(BUILD)
deb:
	@scripts/install-packages.sh $(DEB_PACKAGES)
	@cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DCMAKE_BUILD_TYPE=RelWithDebInfo $(PLAY_CONFIG)) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target rqpa_installables
	@mkdir -p '$(DEB_DIR)'
	@cd '$(BUILD)' && cpack -B '$(abspath $(DEB_DIR))' >'$(abspath $(DEB_DIR))/cpack.log' 2>&1 || { cat '$(abspath $(DEB_DIR))/cpack.log'; exit 1; }
	@rm -rf '$(abspath $(DEB_DIR))/_CPack_Packages'
	@echo "The package is $$(ls '$(abspath $(DEB_DIR))'/rqpa_*.deb)"

bench: deps-test build
	scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)
