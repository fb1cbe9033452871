#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Installs the npm packages at the versions in package-lock.json, with `npm ci`, when the
# lock file differs from the copy kept at the last install, so that later builds need
# no network; tarballs already in npm's cache (checked against the lock file's hashes)
# are taken from there. Installs Debian's npm first when there is no npm command.
set -euo pipefail
cd "$(dirname "$0")/.."

stamp=node_modules/.installed-package-lock.json
cmp -s package-lock.json "$stamp" && exit 0
command -v npm >/dev/null || scripts/install-deps.sh npm

log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "install-npm-deps: installing the npm packages of package-lock.json"
if ! npm ci --prefer-offline --no-audit --no-fund 2>&1 | tee "$log"; then
    # npm's codes for a registry out of reach: no name, no route, no answer, an unknown certificate authority.
    if grep -qE 'npm (ERR!|error) (network|code (E(NOTFOUND|AI_AGAIN|CONNREFUSED|CONNRESET|TIMEDOUT|NETUNREACH|HOSTUNREACH)|ERR_SOCKET_TIMEOUT|SELF_SIGNED_CERT_IN_CHAIN|UNABLE_TO_GET_ISSUER_CERT_LOCALLY|UNABLE_TO_VERIFY_LEAF_SIGNATURE))' "$log"; then
        echo "install-npm-deps: npm cannot reach its registry, $(npm config get registry) (see above)." \
            "Check the network connection, a proxy (npm config set https-proxy URL, or HTTPS_PROXY)" \
            "and, behind a proxy with a certificate authority of its own, NODE_EXTRA_CA_CERTS;" \
            "then run make again." >&2
    fi
    exit 1
fi
cp package-lock.json "$stamp"
