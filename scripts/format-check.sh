#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it.
set -euo pipefail
files=$(find src tests tools bench fuzz \( -name '*.cc' -o -name '*.h' -o -name '*.cpp' \) -not -path '*/node_modules/*' 2>/dev/null || true)
[[ -z "$files" ]] && exit 0
bad=0
for f in $files; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "format: $f (run 'make format')"
    bad=1
  fi
done
exit $bad
