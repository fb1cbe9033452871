# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Front door: installs what is missing from Debian, then runs a preset of
# CMakePresets.json, its workflow, or a script of scripts/.
# Each build's folder is its preset's, named once in CMakePresets.json (scripts/preset-dir.cmake
# reads it); the dev and release builds' can be moved (BUILD_DIR=..., RELEASE_DIR=...).
preset_dir = $(shell cmake -DPRESET=$(1) -P scripts/preset-dir.cmake)
BUILD_DIR ?= $(call preset_dir,dev)
RELEASE_DIR ?= $(call preset_dir,release)
MATRIX_DIR ?= build-matrix
PREFIX ?= /usr/local
# The build's and CTest's parallelism, also inside workflows and scripts.
JOBS ?= $(shell nproc)
export CMAKE_BUILD_PARALLEL_LEVEL = $(JOBS)
export CTEST_PARALLEL_LEVEL = $(JOBS)
# No "Entering directory" lines from the makes that CMake's builds run below this one.
MAKEFLAGS += --no-print-directory

# The Debian packages, in groups by what needs them: this file is the one list
# (`make print-packages` prints it). The programs need only a compiler, CMake and ALSA's headers.
BUILD_PACKAGES = cmake g++ make libasound2-dev
# The tests: GoogleTest, and libvterm found through pkg-config.
TEST_PACKAGES = pkg-config libgtest-dev libvterm-dev
# For the tests in a real xterm: its own X server, xterm and its font, the
# keyboard driver, and localedef with the locale sources for a Latin-1 locale.
XTERM_TEST_PACKAGES = xvfb xterm xfonts-base xdotool locales
# For the tests in other terminals: Emacs's ansi-term, in Emacs without X; kitty
# on the xterm tests' Xvfb, drawing with Mesa's software OpenGL, and xwd for its pixels.
TERMINAL_TEST_PACKAGES = emacs-nox kitty libgl1-mesa-dri x11-apps
# For `make deb`: dpkg-shlibdeps and file find the libraries, dpkg-buildflags gives Debian's
# hardening flags, mandoc lints the manual pages, lintian checks the package.
PACKAGE_TOOLS = dpkg-dev file mandoc lintian
# For `make fuzz`: clang, and libFuzzer's runtime from its compiler-rt (the versions Debian pairs).
FUZZ_PACKAGES = clang libclang-rt-dev
# For `make build-matrix`: the second compiler every build type is built with.
MATRIX_PACKAGES = clang
# For `make check-reuse` and `make check-desktop`: the licence lint and the desktop files' validators.
CHECK_PACKAGES = reuse desktop-file-utils appstream
# For `make icons` and `make check-desktop`: the SVG renderer the menu's PNG icons
# are made with (cmake/icon.cmake).
ICON_PACKAGES = librsvg2-bin
# For `make web`: Emscripten, Node.js, acorn for Emscripten's optimiser, the font
# and Python modules the CP437 font subset is made from, and the SVG renderer the
# site's PNG icons are made with. npm comes with Debian's nodejs as a package of
# its own, with other builds of Node.js inside it.
SITE_DIR = $(call preset_dir,web)/site
WEB_PACKAGES = emscripten nodejs node-acorn fonts-dejavu-core python3-fonttools python3-brotli $(ICON_PACKAGES)
# For `make test-web`: the browsers the tests drive, and the X server for WebKitGTK's with the
# keyboard focus given to its window by xdotool and GTK's settings by xsettingsd.
BROWSER_PACKAGES = chromium firefox-esr webkit2gtk-driver xvfb xdotool xsettingsd
# For `make test-web` too: Debian's nginx, which the tests run with the nginx block the build writes.
NGINX_TEST_PACKAGES = nginx
# For `make bench`: strace counts the quiz's system calls.
BENCH_PACKAGES = strace
SERVE_PORT ?= 8000
# For `make windows` and its tests: mingw-w64's g++ with posix threads, Info-ZIP's zip
# (it can leave out the times and owner that make two zips differ); for their tests, wine to run
# the programs and Info-ZIP's unzip, whose zipinfo reads the zip's modes and times.
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix zip
WINE_PACKAGES = wine wine64 unzip
# For `make format-check`: clang-format, on the files git tracks. For `make lint`: Node.js for ESLint.
FORMAT_PACKAGES = clang-format git
LINT_PACKAGES = nodejs

.PHONY: help check-screenshots windows all deps test-deps print-packages build build-release build-matrix check-reuse check-desktop icons run test test-native test-web web serve test-sanitize fuzz install uninstall deb bench screenshots test-reproducible test-tarball test-fresh test-small-machine format-check lint clean

# Plain `make` builds what a player wants, the programs, optimised, with no tests and
# no test packages: the release build that `make run` starts and `make install` installs.
all: build-release

# `make help`: a line for each target, HELP_<target> below: what it does, what it installs
# (`make print-packages` lists the Debian packages, NEEDS_<target>), and about how long it
# takes the first time, its prerequisites' builds included, with the packages installed, on
# two cores of a 15-core machine (taskset -c 0,1, JOBS=2; later runs build only what changed).
# A new target adds its HELP_ line, and its NEEDS_ line when it installs Debian packages.
HELP_help = this list
HELP_all = plain make: the programs, optimised, no tests (make build-release); compiler, CMake, ALSA headers; 10 s
HELP_run = the quiz in this terminal, from the release build; compiler, CMake, ALSA headers; 10 s
HELP_build-release = the optimised build without tests that run and install use, in build-release/; compiler, CMake, ALSA headers; 10 s
HELP_build = the developers' build with the tests, warnings as errors, in build/; test libraries; 70 s
HELP_test = the whole suite, test-native and test-web; every test package, wine, the browsers, npm; 6 min
HELP_test-native = the native suite: pty, xterm, kitty, Emacs, ALSA capture, wine; X, terminals, wine; 2 min
HELP_test-web = the page in Node.js, Chromium, Firefox and WebKitGTK; the browsers, nginx, npm; 5 min
HELP_web = the static site, in build-web/site/; Emscripten, fonts, npm packages; 20 s
HELP_serve = the site served on http://127.0.0.1:$(SERVE_PORT)/ until Ctrl+C; as web; 20 s
HELP_windows = the Windows programs and their zip, in build-windows/; mingw-w64, zip; 10 s
HELP_uninstall = removes what install installed, and the folders it made; 1 s
HELP_install = the release build installed under PREFIX ($(PREFIX)), DESTDIR honoured; as build-release; 10 s
HELP_deb = the Debian package, in build-package/, checked by lintian; dpkg-dev, lintian, mandoc; 15 s
HELP_screenshots = the README's pictures made again into docs/images/; as build, web and Chromium; 2 min
HELP_check-screenshots = fails when docs/images/ is not what screenshots makes; as screenshots; 2 min
HELP_check-reuse = the licence lint, reuse lint; reuse; 1 s
HELP_check-desktop = the menu entry, the metainfo and the icons through their validators; appstream; 10 s
HELP_icons = the menu's PNG icons rendered again from desktop/icon.svg; librsvg; 1 s
HELP_format-check = the C and C++ layout against .clang-format; clang-format; 1 s
HELP_lint = ESLint and TypeScript on the page, its tests and tools; Node.js, npm packages; 20 s
HELP_build-matrix = Release, Debug and MinSizeRel with g++ and clang++, warnings as errors; clang; 9 min
HELP_test-sanitize = the native suite with ASan and UBSan, in build-sanitize/; as build; 2 min
HELP_fuzz = each fuzz target for FUZZ_SECONDS (60), in build-fuzz/; clang, libFuzzer; 2 min
HELP_mutate = mutation testing, a report per folder (WHERE=folder or file, SAMPLE=N a folder); wine, nginx; a full run about 9 h on two cores
HELP_bench = speed figures of the native, browser and offline builds; asserts nothing; as build, web; 6 min
HELP_test-small-machine = make test held to two cores, six times with its times; as test; 40 min
HELP_test-reproducible = site, package and Windows zip built in two clean clones, compared; as web, deb, windows; 4 min
HELP_test-tarball = HEAD as a release tarball without git history, configured and built; as build-release; 10 s
HELP_test-fresh = the README's two commands on a fresh Debian RELEASE ($(RELEASE)) as FRESH_USER ($(FRESH_USER)); mmdebstrap, 1 GB download; 30 min
HELP_print-packages = the Debian packages each target installs when they are missing
HELP_deps = the Debian packages the programs need to build; compiler, CMake, ALSA headers
HELP_test-deps = as deps, and the test libraries (GoogleTest, libvterm)
HELP_clean = removes every build folder

# What each target installs from Debian when it is missing, with what its prerequisites install.
NEEDS_deps = $(BUILD_PACKAGES)
NEEDS_all = $(NEEDS_deps)
NEEDS_run = $(NEEDS_deps)
NEEDS_build-release = $(NEEDS_deps)
NEEDS_install = $(NEEDS_deps)
NEEDS_test-tarball = $(NEEDS_deps)
NEEDS_test-deps = $(NEEDS_deps) $(TEST_PACKAGES)
NEEDS_build = $(NEEDS_test-deps)
NEEDS_test-sanitize = $(NEEDS_test-deps)
NEEDS_build-matrix = $(NEEDS_test-deps) $(MATRIX_PACKAGES)
NEEDS_windows = cmake make $(WINDOWS_PACKAGES)
NEEDS_web = $(WEB_PACKAGES)
NEEDS_serve = $(NEEDS_web)
NEEDS_test-native = $(NEEDS_build) $(NEEDS_windows) $(XTERM_TEST_PACKAGES) $(TERMINAL_TEST_PACKAGES) $(WINE_PACKAGES)
NEEDS_test-web = $(NEEDS_web) $(NEEDS_build) $(BROWSER_PACKAGES) $(NGINX_TEST_PACKAGES)
NEEDS_test = $(NEEDS_test-native) $(NEEDS_test-web)
NEEDS_test-small-machine = $(NEEDS_test)
NEEDS_screenshots = $(NEEDS_build) $(NEEDS_web) $(BROWSER_PACKAGES)
NEEDS_check-screenshots = $(NEEDS_screenshots)
NEEDS_mutate = $(NEEDS_build) $(NEEDS_windows) $(NEEDS_web) $(WINE_PACKAGES) $(NGINX_TEST_PACKAGES)
NEEDS_bench = $(NEEDS_build) $(NEEDS_web) $(NEEDS_windows) $(BENCH_PACKAGES) $(WINE_PACKAGES) $(BROWSER_PACKAGES)
NEEDS_deb = $(NEEDS_deps) $(PACKAGE_TOOLS)
NEEDS_test-reproducible = $(NEEDS_web) $(NEEDS_deb) $(NEEDS_windows)
NEEDS_fuzz = $(NEEDS_deps) $(FUZZ_PACKAGES)
NEEDS_check-reuse = $(CHECK_PACKAGES)
NEEDS_check-desktop = $(NEEDS_build-release) $(CHECK_PACKAGES) $(ICON_PACKAGES)
NEEDS_icons = $(ICON_PACKAGES)
NEEDS_format-check = $(FORMAT_PACKAGES)
NEEDS_lint = $(LINT_PACKAGES)
NEEDS_test-fresh = $(FRESH_PACKAGES)

# The targets that have a HELP_ line, in alphabetical order.
help_targets = $(sort $(patsubst HELP_%,%,$(filter HELP_%,$(.VARIABLES))))

help:
	@$(foreach target,$(help_targets),printf '  make %-20s %s\n' '$(target)' '$(subst ','\'',$(HELP_$(target)))';)

deps:
	@scripts/install-deps.sh $(BUILD_PACKAGES)

test-deps: deps
	@scripts/install-deps.sh $(TEST_PACKAGES)

# Each target of `make help`, one line each, as "target: package...": the Debian packages
# it installs when they are missing, its prerequisites' included; none after the colon: it installs none.
print-packages:
	@$(foreach target,$(help_targets),echo '$(target): $(sort $(NEEDS_$(target)))';)

# The developers' build, with the tests, warnings as errors (CMakePresets.json's dev).
build: test-deps
	cmake --preset dev -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR)

# What is installed and packaged: optimised, without the tests or their libraries.
# Its configuring is quiet, with its output in RELEASE_DIR/configure.log, shown when it
# fails or warns: `make run` shows nothing before the quiz but the build's progress.
build-release: deps
	@mkdir -p $(RELEASE_DIR)
	@cmake --preset release -B $(RELEASE_DIR) >$(RELEASE_DIR)/configure.log 2>&1 || { cat $(RELEASE_DIR)/configure.log >&2; exit 1; }
	@! grep -q 'CMake Warning' $(RELEASE_DIR)/configure.log || cat $(RELEASE_DIR)/configure.log >&2
	@cmake --build $(RELEASE_DIR)

# Release, Debug and MinSizeRel with g++ and clang++, each with warnings as errors
# (the ci preset), into $(MATRIX_DIR)/; prints a table of which built.
build-matrix: test-deps
	@scripts/install-deps.sh $(MATRIX_PACKAGES)
	scripts/build-matrix.sh $(MATRIX_DIR) $(JOBS)

check-reuse:
	@scripts/install-deps.sh $(CHECK_PACKAGES)
	reuse lint

# The menu entry, the AppStream metainfo as the release build fills it in, and
# the PNG icons still as `make icons` renders them from desktop/icon.svg.
check-desktop: build-release
	@scripts/install-deps.sh $(CHECK_PACKAGES) $(ICON_PACKAGES)
	desktop-file-validate desktop/*.desktop
	appstreamcli validate --no-net --explain $(RELEASE_DIR)/desktop/*.metainfo.xml
	cmake -DICON_DIR=$(RELEASE_DIR)/icons -P cmake/desktop_icons.cmake
	diff -r desktop/icons $(RELEASE_DIR)/icons || { echo "desktop/icons/ is not desktop/icon.svg: run make icons" >&2; exit 1; }

# The menu's PNG icons, rendered from desktop/icon.svg into ICON_DIR at the icon theme's
# sizes (cmake/desktop_icons.cmake); kept in the tree (desktop/icons/), so that
# building needs no SVG renderer.
ICON_DIR ?= desktop/icons
icons:
	@scripts/install-deps.sh $(ICON_PACKAGES)
	cmake -DICON_DIR=$(ICON_DIR) -P cmake/desktop_icons.cmake

# The quiz in this terminal, from the release build: no tests, no test packages,
# warnings that only warn. Any ending of the quiz ends make quietly (scripts/play.sh).
run: build-release
	@scripts/play.sh $(RELEASE_DIR)/bin/quiz

# Each part runs whichever fails before it (test-native's, test-web's each run all of
# theirs too); the end names the parts that failed.
test:
	@failed=""; \
	$(MAKE) --no-print-directory test-native || failed="$$failed test-native"; \
	$(MAKE) --no-print-directory test-web || failed="$$failed test-web"; \
	[ -z "$$failed" ] || { echo "make test: failed:$$failed (each one's failures are listed at its end above)" >&2; exit 1; }

test-native: build windows
	@scripts/install-deps.sh $(XTERM_TEST_PACKAGES) $(TERMINAL_TEST_PACKAGES) $(WINE_PACKAGES)
	cmake --preset test -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR)
	ctest --preset test --test-dir $(BUILD_DIR)

# The four programs as Windows console programs, cross-built with mingw-w64 (the
# windows workflow), and their zip for Windows users, in build-windows/.
windows:
	@scripts/install-deps.sh cmake make $(WINDOWS_PACKAGES)
	cmake --workflow --preset windows

# The static site: the programs compiled to WebAssembly, the page, xterm.js from npm
# (installed again only when package-lock.json changes); the web workflow, with
# Debian's Emscripten, in build-web/.
web:
	@scripts/install-deps.sh $(WEB_PACKAGES)
	@scripts/install-npm-deps.sh
	cmake --workflow --preset web

# The site on localhost until make gets a signal, any, which ends make quietly (scripts/serve.sh).
serve: web
	@scripts/serve.sh $(SITE_DIR) $(SERVE_PORT)

# The page's modules in Node.js, then the page in each engine (BROWSER_ENGINES: chromium
# firefox webkit): Debian's Chromium and Firefox ESR headless, driven by puppeteer-core,
# and WebKitGTK through WebKitWebDriver on its own Xvfb; the native build gives the
# tests their reference answers and samples. UNIT_TEST_LIMIT_S and BROWSER_TEST_LIMIT_S
# set a test file's time limit (scripts/test-web.sh).
test-web: web build
	@scripts/install-deps.sh $(BROWSER_PACKAGES) $(NGINX_TEST_PACKAGES)
	scripts/test-web.sh $(SITE_DIR) $(BUILD_DIR)/bin

# The native suite with AddressSanitizer and UndefinedBehaviorSanitizer: the sanitize workflow, in build-sanitize/.
test-sanitize: test-deps
	cmake --workflow --preset sanitize

# Runs each fuzz target for FUZZ_SECONDS (60), starting from the seeds in fuzz/corpus/: the
# fuzz workflow, in build-fuzz/; new finds are kept in build-fuzz/corpus/, a crash stops
# with its input in build-fuzz/.
fuzz: deps
	@scripts/install-deps.sh $(FUZZ_PACKAGES)
	cmake --workflow --preset fuzz

# Installs the programs into $(DESTDIR)$(PREFIX)/games, their manual pages
# into $(DESTDIR)$(PREFIX)/share/man/man6, and the quiz's menu entry, metainfo and
# icons under $(DESTDIR)$(PREFIX)/share; the quiz as tuperalomina.
# Run as root in a folder that is someone else's (`sudo make install`), it builds as the
# folder's owner, so that no file of the build becomes root's. `make uninstall` removes
# what it installed, the folders it made included (scripts/install.sh).
install: deps
	@owner=$$(stat -c %U .); \
	if [ "$$(id -u)" -eq 0 ] && [ "$$owner" != root ]; then \
	    echo "make install: building as $$owner, who owns this folder, not as root"; \
	    runuser -u "$$owner" -- env HOME="$$(getent passwd "$$owner" | cut -d: -f6)" \
	        $(MAKE) --no-print-directory build-release RELEASE_DIR="$(RELEASE_DIR)"; \
	else \
	    $(MAKE) --no-print-directory build-release RELEASE_DIR="$(RELEASE_DIR)"; \
	fi
	DESTDIR="$(DESTDIR)" scripts/install.sh install $(RELEASE_DIR) $(PREFIX)

uninstall:
	DESTDIR="$(DESTDIR)" scripts/install.sh uninstall $(RELEASE_DIR) $(PREFIX)

# A Debian package from a build without tests, with the compiler and linker flags
# Debian builds its packages with and no others (the package preset), in
# build-package/; any lintian error or warning, or a fault of scripts/check-deb.sh,
# fails the target (scripts/build-deb.sh).
deb: deps
	@scripts/install-deps.sh $(PACKAGE_TOOLS)
	scripts/build-deb.sh

# Prints speed figures of this build and of the browser build (its first question in each engine), and of its offline copy; asserts nothing.
bench: build web windows
	@scripts/install-deps.sh $(BENCH_PACKAGES) $(WINE_PACKAGES) $(BROWSER_PACKAGES)
	BIN_DIR=$(BUILD_DIR)/bin WINDOWS_BIN_DIR=$(CURDIR)/$(WINDOWS_DIR)/bin $(BUILD_DIR)/bin/speed_bench
	SITE_DIR=$(SITE_DIR) BIN_DIR=$(BUILD_DIR)/bin node bench/first_question_bench.mjs
	SITE_DIR=$(SITE_DIR) BIN_DIR=$(BUILD_DIR)/bin node bench/web_bench.mjs
	SITE_DIR=$(SITE_DIR) BIN_DIR=$(BUILD_DIR)/bin node bench/offline_bench.mjs

# The README's pictures from the real builds, in headless Chromium: the page in
# the middle of a game, and the terminal build's screen in a terminal emulator.
# The same bytes each time on one machine (scripts/screenshots.mjs waits for states).
SCREENSHOTS = SITE_DIR=$(SITE_DIR) BIN_DIR=$(BUILD_DIR)/bin node scripts/screenshots.mjs
screenshots: build web
	@scripts/install-deps.sh $(BROWSER_PACKAGES)
	$(SCREENSHOTS) docs/images

# The pictures made again into build-web/screenshots/ and compared with docs/images/, byte
# for byte: in CI, so that a change to what the page or the quiz shows brings its pictures.
check-screenshots: build web
	@scripts/install-deps.sh $(BROWSER_PACKAGES)
	rm -rf build-web/screenshots
	$(SCREENSHOTS) build-web/screenshots
	@diff -r docs/images build-web/screenshots || { echo "docs/images/ is not what make screenshots makes of this tree:" \
		"run make screenshots and commit docs/images/" >&2; exit 1; }

# `make test` held to two cores, three times quiet and three times beside two spinning processes.
test-small-machine:
	scripts/test-small-machine.sh

# The site, the Debian package and the Windows zip built in two clean clones of HEAD, compared byte for byte.
test-reproducible:
	scripts/test-reproducible.sh

# HEAD exported as a release tarball (no git history) configured and built.
test-tarball: deps
	scripts/test-tarball.sh $(JOBS)

# The README's two commands on a fresh Debian system of RELEASE, built with mmdebstrap
# from this machine's mirror and removed after; as root. FRESH_USER: who runs them there, root
# (in /root) or user (an ordinary user with sudo). Downloads about 1 GB, so it is not part of `make test`.
RELEASE ?= trixie
FRESH_USER ?= root
FRESH_PACKAGES = mmdebstrap git
test-fresh:
	@scripts/install-deps.sh $(FRESH_PACKAGES)
	JOBS=$(JOBS) FRESH_USER=$(FRESH_USER) scripts/test-fresh.sh $(RELEASE)

# The layout of the C and C++ files against .clang-format, the tracked and the new ones
# that .gitignore does not exclude (build folders, node_modules); changes nothing.
format-check:
	@scripts/install-deps.sh $(FORMAT_PACKAGES)
	git ls-files -z --cached --others --exclude-standard '*.c' '*.h' '*.cpp' | xargs -0 clang-format --dry-run --Werror

# ESLint, from npm, on the page's modules and scripts, the server, the browser tests and the bench;
# TypeScript on the contract between the page and the programs (tsconfig.json).
lint:
	@scripts/install-deps.sh $(LINT_PACKAGES)
	@scripts/install-npm-deps.sh
	node_modules/.bin/eslint .
	node_modules/.bin/tsc -p tsconfig.json

# Mutation testing, long and not in CI (scripts/mutate/mutate.py, docs/development.md): small
# faults made one at a time in copies of the tree under build-mutate/, each run against the tests
# of its folder; prints per folder the mutants made, killed, surviving and timed out, and each
# survivor. WHERE: folders or files (all when empty); SAMPLE=N: N mutants a folder; JOBS mutants at a time.
.PHONY: mutate
mutate: build windows web
	@scripts/install-deps.sh $(WINE_PACKAGES) $(NGINX_TEST_PACKAGES)
	scripts/mutate/mutate.py --jobs $(JOBS) $(if $(SAMPLE),--sample $(SAMPLE)) $(WHERE)

clean:
	rm -rf $(BUILD_DIR) $(RELEASE_DIR) $(MATRIX_DIR) $(call preset_dir) build-mutate
