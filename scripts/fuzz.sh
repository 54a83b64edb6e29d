#!/usr/bin/env bash
# Builds the fuzzers (they need clang) and runs each for the given number of seconds: the
# camera-response fuzzer and the picture-file fuzzer (BMP, TIFF, JPEG, GIF, PNG, Photoshop and
# Photo CD bytes, starting from the small pictures in tests/platform/picturefuzz/seeds).
# Findings are written to the build folder (crash-*, timeout-*, oom-*).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${1:-60}"
BUILD="${BUILD:-build}"
if [ ! -f "$BUILD/build.ninja" ]; then cmake -S . -B "$BUILD" -G Ninja; fi
if ! cmake --build "$BUILD" --target camera_fuzz picture_fuzz; then
  echo "fuzz: the fuzzers could not be built (is clang installed?)" >&2
  exit 1
fi
mkdir -p "$BUILD/tests/camera/fuzz/corpus" "$BUILD/tests/platform/picturefuzz/corpus"
"$BUILD/tests/camera/fuzz/camera_fuzzer" -max_total_time="$SECONDS_TO_RUN" -timeout=10 "$BUILD/tests/camera/fuzz/corpus"
exec "$BUILD/tests/platform/picturefuzz/picture_fuzzer" -max_total_time="$SECONDS_TO_RUN" -timeout=10 \
  -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="$BUILD/tests/platform/picturefuzz/" \
  "$BUILD/tests/platform/picturefuzz/corpus" tests/platform/picturefuzz/seeds
