#!/usr/bin/env bash
# Installs what is missing, builds, and starts a program on the simulated cards.
set -euo pipefail
cd "$(dirname "$0")"

case "${1:-}" in
  calib|settings|veldrv-sim|calib-cli) program=$1; shift ;;
  *) echo "usage: ./run.sh calib|settings|veldrv-sim|calib-cli [arguments]" >&2; exit 2 ;;
esac

# Set-up and build messages go to standard error: standard output is the program's
# (calib-cli --json, say).
. tools/deps.sh
ensure_packages >&2
use_compiler_cache
cmake --preset default >/dev/null
cmake --build --preset default --target "$program" >&2

if [ "$program" != veldrv-sim ] && [ "$program" != calib-cli ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. On a machine without one, start it as: xvfb-run -a ./run.sh $program" >&2
  exit 1
fi
exec "build/bin/$program" "$@"
