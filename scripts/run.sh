#!/usr/bin/env bash
# Installs what is missing, builds, and starts OrvikPing on the current display.
set -euo pipefail
. "$(dirname "$0")/common.sh"
"$ROOT/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "OrvikPing is built ($BUILD_DIR/src/app/OrvikPing) but was not started:" >&2
  echo "it is a desktop program and needs a graphical display (X11 or Wayland)," >&2
  echo "and neither DISPLAY nor WAYLAND_DISPLAY is set. Run this command from a desktop session." >&2
  exit 1
fi
exec "$BUILD_DIR/src/app/OrvikPing"
