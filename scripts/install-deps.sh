#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt that are missing.
set -euo pipefail
. "$(dirname "$0")/common.sh"

missing=()
while read -r pkg; do
  [ -z "$pkg" ] && continue
  case "$pkg" in \#*) continue ;; esac
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done < "$ROOT/scripts/packages.txt"

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # The mail, FTP and dictionary servers are installed for the test rig,
  # which starts its own in the test namespace: they must not start, or be
  # left enabled, as services of this machine.
  policy=/usr/sbin/policy-rc.d
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${SUDO[@]}" tee "$policy" >/dev/null
    "${SUDO[@]}" chmod 755 "$policy"
    trap '"${SUDO[@]}" rm -f "$policy"' EXIT
  fi
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  for pkg in "${missing[@]}"; do
    case "$pkg" in
      dovecot-*) service=dovecot ;;
      vsftpd | dictd) service=$pkg ;;
      *) continue ;;
    esac
    if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
      "${SUDO[@]}" systemctl disable --now "$service" >/dev/null 2>&1 || true
    elif command -v update-rc.d >/dev/null; then
      "${SUDO[@]}" update-rc.d "$service" disable >/dev/null 2>&1 || true
    fi
  done
fi
