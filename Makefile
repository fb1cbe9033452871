# Front door: builds with CMake into build/, installs what is missing from Debian first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
PACKAGE_DIR ?= build-package
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

BUILD_PACKAGES = cmake g++ make pkg-config libgtest-dev libvterm-dev libasound2-dev
# For the tests in a real xterm: its own X server, xterm and its font, the
# keyboard driver, and localedef with the locale sources for a Latin-1 locale.
XTERM_TEST_PACKAGES = xvfb xterm xfonts-base xdotool locales
# For `make deb`: dpkg-shlibdeps and file find the libraries, dpkg-buildflags gives Debian's
# hardening flags, mandoc lints the manual pages, lintian checks the package.
PACKAGE_TOOLS = dpkg-dev file mandoc lintian
# For `make fuzz`: clang, and libFuzzer's runtime from its compiler-rt (the versions Debian pairs).
FUZZ_PACKAGES = clang libclang-rt-dev
FUZZ_TARGETS = key_decoder_fuzz screen_writer_fuzz
# For `make web`: Emscripten, Node.js, acorn for Emscripten's optimiser, and the
# font and Python modules the CP437 font subset is made from. npm comes with
# Debian's nodejs as a package of its own, with other builds of Node.js inside it.
WEB_DIR ?= build-web
SITE_DIR = $(WEB_DIR)/site
WEB_PACKAGES = emscripten nodejs node-acorn fonts-dejavu-core python3-fonttools python3-brotli
# For `make test-web`: the browsers the tests drive, and the X server for WebKitGTK's.
BROWSER_PACKAGES = chromium firefox-esr webkit2gtk-driver xvfb
BROWSER_ENGINES = chromium firefox webkit
SERVE_PORT ?= 8000

.PHONY: all deps build run test test-native test-web web serve test-sanitize fuzz install deb bench screenshots test-reproducible test-fresh clean

all: build

deps:
	@scripts/install-deps.sh $(BUILD_PACKAGES)

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/quiz

test: test-native test-web

test-native: build
	@scripts/install-deps.sh $(XTERM_TEST_PACKAGES)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The static site: the programs compiled to WebAssembly, the page, xterm.js from npm
# (installed again only when package-lock.json changes).
# Emscripten's optimiser finds Debian's acorn through NODE_PATH.
web:
	@scripts/install-deps.sh $(WEB_PACKAGES)
	@scripts/install-npm-deps.sh
	emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release
	NODE_PATH="$$(dirname "$$(dpkg -L node-acorn | grep -m1 '/acorn$$')")" cmake --build $(WEB_DIR) -j $(JOBS)

serve: web
	node web/serve.mjs $(SITE_DIR) $(SERVE_PORT)

# The page in each engine: Debian's Chromium and Firefox ESR headless, driven by
# puppeteer-core, and WebKitGTK through WebKitWebDriver on its own Xvfb; the
# native build gives the tests their reference answers and samples. The page's
# own modules are tested once, in Node.js.
test-web: web build
	@scripts/install-deps.sh $(BROWSER_PACKAGES)
	SITE_DIR=$(SITE_DIR) node --test tests/web/unit/
	@failed=""; for engine in $(BROWSER_ENGINES); do \
		echo "Browser tests in $$engine"; \
		SITE_DIR=$(SITE_DIR) BIN_DIR=$(BUILD_DIR)/bin BROWSER=$$engine node --test tests/web/*.test.mjs || failed="$$failed $$engine"; \
	done; [ -z "$$failed" ] || { echo "Browser tests failed in:$$failed" >&2; exit 1; }

test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Runs each fuzz target for FUZZ_SECONDS, starting from the seeds in fuzz/corpus/;
# new finds are kept in $(FUZZ_DIR)/corpus/, a crash stops with its input in $(FUZZ_DIR)/.
fuzz: deps
	@scripts/install-deps.sh $(FUZZ_PACKAGES)
	cmake -S fuzz -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	for target in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_DIR)/corpus/$$target && \
		$(FUZZ_DIR)/$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/ $(FUZZ_DIR)/corpus/$$target fuzz/corpus/$$target || exit 1; \
	done

# Installs the programs into $(DESTDIR)$(PREFIX)/games and their manual pages
# into $(DESTDIR)$(PREFIX)/share/man/man6; the quiz as tuperalomina.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package from an optimised build without tests, with the compiler and
# linker flags Debian builds its packages with, in $(PACKAGE_DIR)/; any lintian
# error or warning fails the target.
deb: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
deb: deps
	@scripts/install-deps.sh $(PACKAGE_TOOLS)
	mandoc -T lint -W warning docs/quiz.6 docs/sweep.6
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
		-DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	rm -f $(PACKAGE_DIR)/*.deb
	cd $(PACKAGE_DIR) && cpack -G DEB
	lintian --fail-on error,warning $(PACKAGE_DIR)/*.deb

# Prints speed figures of this build and of the browser build, and of its offline copy; asserts nothing.
bench: build web
	BIN_DIR=$(BUILD_DIR)/bin $(BUILD_DIR)/bin/speed_bench
	@scripts/install-deps.sh $(BROWSER_PACKAGES)
	SITE_DIR=$(SITE_DIR) BIN_DIR=$(BUILD_DIR)/bin node bench/web_bench.mjs
	SITE_DIR=$(SITE_DIR) BIN_DIR=$(BUILD_DIR)/bin node bench/offline_bench.mjs

# The README's pictures from the real builds, in headless Chromium: the page in
# the middle of a game, and the terminal build's screen in a terminal emulator.
screenshots: build web
	@scripts/install-deps.sh $(BROWSER_PACKAGES)
	SITE_DIR=$(SITE_DIR) BIN_DIR=$(BUILD_DIR)/bin node scripts/screenshots.mjs docs/images

# The site built in two clean clones of HEAD, compared byte for byte.
test-reproducible:
	scripts/test-reproducible.sh

# The README's two commands on a fresh Debian system of RELEASE, built with mmdebstrap
# from this machine's mirror and removed after; as root. Downloads about 1 GB, so it is
# not part of `make test`.
RELEASE ?= trixie
test-fresh:
	@scripts/install-deps.sh mmdebstrap git
	scripts/test-fresh.sh $(RELEASE)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(PACKAGE_DIR) $(FUZZ_DIR) $(WEB_DIR)
