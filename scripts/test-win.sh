#!/usr/bin/env bash
# Runs the cross-built tests under wine, in a wine prefix of their own inside
# the build folder.
set -euo pipefail
build=${1:-build-win}
source "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh" "$build"
cd "$build" && ctest --output-on-failure --timeout 600
