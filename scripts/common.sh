# Shared by the set-up scripts: where the tree is and how to become root.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
