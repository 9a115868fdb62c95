#!/usr/bin/env bash
# Browser tests: the page in Debian's Chromium, driven by Playwright.
set -euo pipefail
build=${1:-build}
if [[ ! -f tests/e2e/package.json ]]; then
  echo "no browser tests yet"
  exit 0
fi
cd tests/e2e
[[ -d node_modules/playwright-core && -d node_modules/@axe-core/playwright ]] || npm ci --no-audit --no-fund --silent || npm install --no-audit --no-fund --silent
VDH_BUILD_DIR="$(cd ../.. && pwd)/$build" node --test --test-concurrency=1 *.test.mjs
