#!/usr/bin/env bash
# Builds the whois fuzz target(s) with clang's libFuzzer (into build-fuzz/ or
# $FUZZ_BUILD_DIR, like fuzz/run.sh) and runs each for SECONDS (default 60).
# The last line is "fuzz-crashes: N", the number of whois targets that
# failed. Usage: bench/fuzz_whois.sh [SECONDS]
set -euo pipefail
exec "$(dirname "$0")/../fuzz/run.sh" "${1:-60}" whois
