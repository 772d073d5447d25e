#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers into
# build-asan/ (or $ASAN_BUILD_DIR) and runs every test on that build inside
# the test network namespace, as scripts/test.sh does for the normal build.
# Any sanitizer report fails its test. The one check switched off is
# new/delete type mismatch, which the web engine library trips inside its
# own code; the leaks that outside libraries keep until exit are listed in
# scripts/lsan-suppressions.txt. A test program that fails is run once more:
# LeakSanitizer's own tracer now and then crashes while it stops the
# threads of a program at exit ("Tracer caught signal 11"), which says
# nothing about the program; the first run's report stays in the log.
set -euo pipefail
. "$(dirname "$0")/common.sh"
ASAN_DIR=${ASAN_BUILD_DIR:-$ROOT/build-asan}
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

"$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$ASAN_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
  -DCMAKE_MODULE_LINKER_FLAGS="$sanitize"
cmake --build "$ASAN_DIR" -j"$(nproc)"
"${SUDO[@]}" setcap cap_net_raw+ep "$ASAN_DIR/src/platform/orvik-icmp"
ASAN_OPTIONS=new_delete_type_mismatch=0 LSAN_OPTIONS=suppressions="$ROOT/scripts/lsan-suppressions.txt" \
  UBSAN_OPTIONS=print_stacktrace=1 \
  "$ROOT/scripts/testnet.sh" ctest --test-dir "$ASAN_DIR" --output-on-failure --timeout 1800 --repeat until-pass:2
