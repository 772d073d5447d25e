#!/usr/bin/env bash
# Builds the Debian package orvik-ping_<version>_amd64.deb with CPack into
# the tree's top folder.
#   --check  also runs lintian, desktop-file-validate and appstreamcli on it,
#            installs it into a fresh Debian 12 root made by mmdebstrap
#            (cached in ~/.cache/orvik-ping), runs the program there as an
#            ordinary user, and purges it again.
# BUILD_DIR_PACKAGE chooses the build folder (default build-deb); it is
# configured with the /usr prefix the package installs to.
set -euo pipefail
. "$(dirname "$0")/common.sh"
BUILD_DIR=${BUILD_DIR_PACKAGE:-$ROOT/build-deb}
check=0
[ "${1:-}" = --check ] && check=1

need() { # need <command> <debian package>
  command -v "$1" >/dev/null || {
    "${SUDO[@]}" apt-get install -y --no-install-recommends "$2"
  }
}
need cpack cmake
need dpkg-shlibdeps dpkg-dev
need fakeroot fakeroot

launcher=()
command -v ccache >/dev/null &&
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Only what the package holds is built: the install does not build every
# target first (tests and benchmarks included).
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}"
cmake --build "$BUILD_DIR" -j"$(nproc)" \
  --target OrvikPing orvik-icmp orvik-run orvik-webengine orvik_changelog orvik_man_page
# fakeroot: the files in the package belong to root whoever builds it.
(cd "$BUILD_DIR" && fakeroot cpack -G DEB -B "$BUILD_DIR/_package")
deb=$(ls -t "$BUILD_DIR"/_package/orvik-ping_*_amd64.deb | head -n 1)
cp "$deb" "$ROOT/"
deb="$ROOT/$(basename "$deb")"
echo "package: $deb"
[ $check = 1 ] || exit 0

need lintian lintian
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need mmdebstrap mmdebstrap

echo "== lintian"
# Left as warnings, on purpose:
#  no-manual-page for orvik-icmp and orvik-run: helpers the program starts
#    itself, never run by hand.
# Only those are suppressed; any other warning shows.
lintian --fail-on error --suppress-tags no-manual-page "$deb"
echo "lintian: no errors"

echo "== desktop-file-validate"
desktop-file-validate "$ROOT/resources/orvik-ping.desktop"
echo "desktop-file-validate: valid"

echo "== appstreamcli validate"
appstreamcli validate --no-net "$ROOT/resources/org.telmar.OrvikPing.metainfo.xml"

echo "== install into a fresh Debian 12 root"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/orvik-ping
mkdir -p "$cache"
base="$cache/bookworm"
if [ ! -d "$base" ]; then
  "${SUDO[@]}" mmdebstrap --variant=apt --include=libcap2-bin,passwd \
    bookworm "$base.part" http://deb.debian.org/debian
  mv "$base.part" "$base"
fi
root=$(mktemp -d)
cleanup() {
  "${SUDO[@]}" umount "$root/proc" "$root/var/cache/apt/archives" 2>/dev/null || true
  "${SUDO[@]}" rm -rf "$root"
}
trap cleanup EXIT
"${SUDO[@]}" cp -a "$base/." "$root/"
"${SUDO[@]}" mount -t proc proc "$root/proc"
# The downloaded dependencies are kept for the next run too.
mkdir -p "$cache/archives/partial"
"${SUDO[@]}" mount --bind "$cache/archives" "$root/var/cache/apt/archives"
cp "$deb" "$root/tmp/"
in_root() { "${SUDO[@]}" chroot "$root" "$@"; }
in_root apt-get update
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "/tmp/$(basename "$deb")"
in_root useradd --create-home orvik-user
in_root su orvik-user -c 'OrvikPing --version'
# In a network namespace of its own, with the kernel's default
# ping_group_range ("1 0": no group may open datagram ICMP sockets), so the
# ping goes through the helper and its capability.
"${SUDO[@]}" unshare --net sh -c "ip link set lo up &&
  echo \"ping_group_range: \$(cat /proc/sys/net/ipv4/ping_group_range)\" &&
  chroot '$root' su orvik-user -c 'OrvikPing --ping 127.0.0.1 --count 1 --json'"
in_root getcap /usr/bin/orvik-icmp
in_root getcap /usr/bin/orvik-icmp | grep -q cap_net_raw
echo "== purge"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y orvik-ping
left=$(in_root sh -c 'dpkg -L orvik-ping 2>/dev/null; ls -d /usr/share/doc/orvik-ping /usr/lib/*/orvik-ping /usr/share/orvik-ping /etc/orvik-ping /usr/bin/orvik-icmp /usr/bin/OrvikPing 2>/dev/null' || true)
if [ -n "$left" ]; then
  echo "purge left behind:"; echo "$left"; exit 1
fi
echo "purge: nothing of orvik-ping left"
