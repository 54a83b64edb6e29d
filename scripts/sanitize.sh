#!/usr/bin/env bash
# Builds the project and runs its tests under sanitizers, each kind in a build folder of its own:
#   address: every test of the suite under AddressSanitizer with UndefinedBehaviorSanitizer;
#   thread:  the tests that run threads of their own (the camera library and its platform layers,
#            the mount watcher, the scanner's reader, the band work of the pixel loops, the
#            pipelines over shared pictures and the exchanges with the print service) under
#            ThreadSanitizer.
#   scripts/sanitize.sh [address|thread]...     (both when none is named)
# BUILD names the folder prefix (build-asan, build-tsan), JOBS the parallel jobs (3).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-3}"
PREFIX="${BUILD:-build}"
kinds=("$@")
if [ ${#kinds[@]} -eq 0 ]; then kinds=(address thread); fi
thread_tests=(test_camera test_camera_control test_platform_com test_platform_registry test_platform_core
              test_platform_sysinfo test_sources_scanner test_platform_bands test_workspace_shared_pixels
              test_print_cups)
# The scanner's reader thread runs under ThreadSanitizer against the scripted device of
# test_sources_scanner; SANE's own test backend starts threads from uninstrumented code, which
# ThreadSanitizer cannot follow, so test_sources_scanning runs under AddressSanitizer only.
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
  # Qt and the system libraries are not built for ThreadSanitizer: their own locking is invisible
  # to it, so only the accesses of our instrumented code are checked.
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
         TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1 \
         LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan-system.supp"
  if [ "$kind" = address ]; then
    cmake --build "$dir" -j "$JOBS"
    # The fuzz targets are clang's and have runs of their own (make fuzz).
    (cd "$dir" && ctest -E '_fuzz$' --output-on-failure -j "$JOBS" --timeout 900)
    echo "sanitize: the whole test suite ran clean under address,undefined"
  else
    cmake --build "$dir" -j "$JOBS" --target "${thread_tests[@]}" qevora vt_fake_aspi vt_test_com_server
    pattern="^($(IFS='|'; echo "${thread_tests[*]}"))\$"
    (cd "$dir" && ctest -R "$pattern" --output-on-failure -j "$JOBS")
    echo "sanitize: the threaded tests ran clean under thread"
  fi
done
