#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Builds the Debian package in build-package/ (the package preset): the tree without
# its tests, with the compiler and linker flags Debian builds its packages with and
# no others; lints the manual pages with mandoc, packs with CPack, and fails on any
# lintian error or warning and on any fault scripts/check-deb.sh finds.
set -euo pipefail
cd "$(dirname "$0")/.."
# The package's folders and the members of its archive take their modes from this
# umask: fixed, as dpkg-buildpackage fixes it, so that 002 or 077 give the same package.
umask 022
package_dir=$(cmake -DPRESET=package -P scripts/preset-dir.cmake)

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset package \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
mandoc -T lint -W warning "$package_dir"/man/quiz.6 "$package_dir"/man/sweep.6
cmake --build --preset package
rm -f "$package_dir"/*.deb
cpack --preset package
lintian --fail-on error,warning "$package_dir"/*.deb
scripts/check-deb.sh "$package_dir"/*.deb
