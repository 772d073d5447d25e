#!/usr/bin/env bash
# Builds everything with the thread sanitizer into build-tsan/ (or
# $TSAN_BUILD_DIR) and runs every test on that build inside the test network
# namespace, as scripts/test.sh does for the normal build. Run by hand, not
# in CI: the build takes long and the tests run several times slower. Any
# sanitizer report fails its test (halt_on_error stays off so one run lists
# every report of a program); the reports are in the ctest log,
# build-tsan/Testing/Temporary/LastTest.log. Arguments go to ctest (e.g.
# -R '^test_tcp$').
set -euo pipefail
. "$(dirname "$0")/common.sh"
TSAN_DIR=${TSAN_BUILD_DIR:-$ROOT/build-tsan}
sanitize="-fsanitize=thread -fno-omit-frame-pointer"

"$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$TSAN_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
  -DCMAKE_MODULE_LINKER_FLAGS="$sanitize"
cmake --build "$TSAN_DIR" -j"$(nproc)"
"${SUDO[@]}" setcap cap_net_raw+ep "$TSAN_DIR/src/platform/orvik-icmp"
# Qt and the other libraries are not built with the sanitizer: their own
# locks (futexes) are invisible to it, so what they copy, allocate or free
# for themselves across threads (the event queue's lists, the painting
# thread pool's buffers) would be reported against them.
# ignore_noninstrumented_modules drops the sanitizer's checks of the calls
# such libraries make (memcpy, malloc, free ...) and nothing else: every
# access of the program's own code is still checked, and the program hands
# data between its threads under std::mutex, which the sanitizer sees.
# die_after_fork=0: a test that starts a child program (QProcess forks, then
# executes the program) would otherwise end at its first child, as the
# sanitizer refuses any thread in the child of a process with threads.
TSAN_OPTIONS="second_deadlock_stack=1 exitcode=66 ignore_noninstrumented_modules=1 die_after_fork=0 suppressions=$ROOT/scripts/tsan-suppressions.txt" \
  "$ROOT/scripts/testnet.sh" ctest --test-dir "$TSAN_DIR" --output-on-failure --timeout 3600 "$@"
