#!/usr/bin/env bash
# Builds the camera library's tests, with the platform layers it stands on (component
# objects, registry, dates), once under AddressSanitizer with UndefinedBehaviorSanitizer
# and once under ThreadSanitizer, each in a build folder of its own, and runs them.
#   scripts/sanitize.sh [address|thread]...     (both when none is named)
# BUILD names the folder prefix (build-asan, build-tsan), JOBS the parallel jobs (3).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-3}"
PREFIX="${BUILD:-build}"
kinds=("$@")
if [ ${#kinds[@]} -eq 0 ]; then kinds=(address thread); fi
tests=(test_camera test_camera_control test_platform_com test_platform_registry test_platform_core)
pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
for kind in "${kinds[@]}"; do
  case "$kind" in
    address)
      flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
      dir="$PREFIX-asan" ;;
    thread)
      flags="-fsanitize=thread -fno-omit-frame-pointer"
      dir="$PREFIX-tsan" ;;
    *) echo "sanitize: unknown kind '$kind' (address or thread)" >&2; exit 2 ;;
  esac
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags"
  fi
  cmake --build "$dir" -j "$JOBS" --target "${tests[@]}" qevora vt_fake_aspi vt_test_com_server
  (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
     ctest -R "$pattern" --output-on-failure -j "$JOBS")
  echo "sanitize: the camera tests ran clean under $kind"
done
