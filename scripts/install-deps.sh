#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a fresh Debian 12 machine.
# Idempotent: a second run with everything present does nothing but a dpkg query.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang-format
  libwebkit2gtk-4.1-dev libgtk-3-dev libcurl4-openssl-dev libssl-dev zlib1g-dev libdeflate-dev
  nlohmann-json3-dev libcpp-httplib-dev libgtest-dev libgmock-dev googletest
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 wine
  xvfb xauth xdotool imagemagick webp x11-utils
  chromium nginx-light
  zip unzip p7zip-full libarchive-tools python3 curl iproute2
)

# Each area of the project may list further packages in scripts/apt/*.txt.
shopt -s nullglob
for list in scripts/apt/*.txt; do
  while read -r p; do
    [[ -n "$p" && "$p" != \#* ]] && PACKAGES+=("$p")
  done <"$list"
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Node.js comes with the machine image (it bundles npm); Debian's own nodejs only
# when none is there, since the two conflict.
if ! command -v node >/dev/null; then
  $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi

# The browser tests drive Debian's Chromium through Playwright's library only
# (no browser download), and axe-core for the accessibility audit.
if [[ -f tests/e2e/package.json ]] && { [[ ! -d tests/e2e/node_modules/playwright-core ]] || [[ ! -d tests/e2e/node_modules/@axe-core/playwright ]]; }; then
  (cd tests/e2e && npm ci --no-audit --no-fund --silent 2>/dev/null || npm install --no-audit --no-fund --silent)
fi
