#!/usr/bin/env bash
# Builds the camera fuzzer (needs clang) and runs it for the given number of seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${1:-60}"
BUILD="${BUILD:-build}"
if [ ! -f "$BUILD/build.ninja" ]; then cmake -S . -B "$BUILD" -G Ninja; fi
if ! cmake --build "$BUILD" --target camera_fuzz; then
  echo "fuzz: the camera fuzzer could not be built (is clang installed?)" >&2
  exit 1
fi
mkdir -p "$BUILD/tests/camera/fuzz/corpus"
exec "$BUILD/tests/camera/fuzz/camera_fuzzer" -max_total_time="$SECONDS_TO_RUN" -timeout=10 "$BUILD/tests/camera/fuzz/corpus"
