#!/usr/bin/env bash
# Installs what is missing and builds everything into build/.
set -euo pipefail
. "$(dirname "$0")/common.sh"
"$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j"$(nproc)"
# The ICMP helper sends echo requests for the program, which itself never
# needs root: it gets the raw-socket right, as iputils gives it to ping.
"${SUDO[@]}" setcap cap_net_raw+ep "$BUILD_DIR/src/platform/orvik-icmp" ||
  echo "build: could not give $BUILD_DIR/src/platform/orvik-icmp cap_net_raw; pings need ICMP sockets allowed by net.ipv4.ping_group_range or root" >&2
