#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test inside a network
# namespace of its own (scripts/testnet.sh), ending with CTest's summary.
set -euo pipefail
. "$(dirname "$0")/common.sh"
"$ROOT/scripts/build.sh"
"$ROOT/scripts/testnet.sh" ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 900
