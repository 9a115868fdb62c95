#!/usr/bin/env bash
# Writes tests/support/signature_vectors.h: two release keys made by the
# publisher and a manifest each key signed, through a real publish. The same
# vectors are checked by the OpenSSL verifier on Linux and by the CNG one
# under wine.
#
#   tests/support/make_signature_vectors.sh BUILD-DIR
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
publish="$(cd "${1:?build folder}" && pwd)/bin/vordhelm-publish"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/client/system"
printf 'jogo' >"$work/client/system/q4.exe"
printf '[cliente]\n' >"$work/client/system/vdh_client.ini"
version=1700000000
for k in a b; do
  version=$((version + 1))  # two different manifests
  "$publish" keygen --out "$work/key-$k" >/dev/null
  "$publish" --client "$work/client" --out "$work/tree-$k" --key "$work/key-$k/release.key" \
    --version $version --expires 36500 --no-progress >/dev/null
done
literal() { printf 'R"vdh(%s)vdh"' "$(cat "$1")"; }
{
  echo '#pragma once'
  echo '// Made by tests/support/make_signature_vectors.sh with the publisher (OpenSSL).'
  echo
  echo 'namespace vdh::test {'
  echo
  for k in a b; do
    K=$(echo "$k" | tr a-z A-Z)
    echo "inline constexpr const char* kKey$K = \"$(tr -d '\n' <"$work/key-$k/release.pub")\";"
    echo "inline constexpr const char* kSignature$K = \"$(tr -d '\n' <"$work/tree-$k/api/launcher.sig")\";"
    # The manifest's exact bytes, final line feed included.
    echo "inline constexpr const char* kManifest$K = $(literal "$work/tree-$k/api/launcher") \"\\n\";"
    echo
  done
  echo '}  // namespace vdh::test'
} >"$root/tests/support/signature_vectors.h"
clang-format -i "$root/tests/support/signature_vectors.h"
