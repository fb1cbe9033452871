# Front door: builds with CMake into build/, installs what is missing from Debian first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
PACKAGE_DIR ?= build-package
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

BUILD_PACKAGES = cmake g++ make pkg-config libgtest-dev libvterm-dev libasound2-dev
# For `make deb`: dpkg-shlibdeps and file find the libraries, dpkg-buildflags gives Debian's
# hardening flags, mandoc lints the manual pages, lintian checks the package.
PACKAGE_TOOLS = dpkg-dev file mandoc lintian
# For `make fuzz`: clang, and libFuzzer's runtime from its compiler-rt (the versions Debian pairs).
FUZZ_PACKAGES = clang libclang-rt-dev
FUZZ_TARGETS = key_decoder_fuzz screen_writer_fuzz

.PHONY: all deps build run test test-sanitize fuzz install deb bench clean

all: build

deps:
	@scripts/install-deps.sh $(BUILD_PACKAGES)

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/quiz

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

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

# Prints speed figures of this build; asserts nothing.
bench: build
	BIN_DIR=$(BUILD_DIR)/bin $(BUILD_DIR)/bin/speed_bench

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(PACKAGE_DIR) $(FUZZ_DIR)
