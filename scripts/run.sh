#!/usr/bin/env bash
# Starts Vantorel from its program folder with the sample photo.
set -euo pipefail
build=${1:-build}
prog="$build/program"
cd "$prog"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" = "" ]; then
  echo "No display: run it as 'xvfb-run -a make run' or set QT_QPA_PLATFORM=offscreen." >&2
fi
exec ./Vantorel "$PWD/SampPhot/SampleCol.jpg"
