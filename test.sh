#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test in the default and the asan build.
set -uo pipefail
cd "$(dirname "$0")"

. tools/deps.sh
ensure_packages || exit 1
use_compiler_cache

status=0
for preset in default asan; do
  echo "=== $preset build"
  if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; then
    ctest --preset "$preset" || status=1
  else
    echo "=== $preset build failed" >&2
    status=1
  fi
done
exit $status
