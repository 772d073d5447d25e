#!/usr/bin/env bash
# Runs a command inside a network namespace made for it, so nothing a test
# does can leave the machine:
#   - lo up and no other route; unprivileged ICMP sockets allowed;
#   - a dnsmasq on the namespace's loopback answering forward and reverse
#     names of the lab (and refusing everything else), used as the
#     namespace's resolver;
#   - with RIG_XVFB=1, an Xvfb display inside the namespace (screen size
#     RIG_XVFB_SCREEN, default 1280x1024x24).
# Every file in scripts/testnet.d/*.sh is sourced after lo is up and before
# dnsmasq starts; it may build more of the lab with ns_exec / on_exit /
# start_bg and add dnsmasq options to DNSMASQ_ARGS.
# The namespace and everything started for it are removed on exit, also
# after a failure. Usage: testnet.sh COMMAND [ARG...]
set -euo pipefail
. "$(dirname "$0")/common.sh"

[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }

NS="orvik-test-$$"
RIG_DIR=$(mktemp -d /tmp/orvik-rig.XXXXXX)
chmod 755 "$RIG_DIR"
EXIT_CMDS=()
BG_PIDS=()

on_exit() { EXIT_CMDS+=("$*"); }
ns_exec() { "${SUDO[@]}" ip netns exec "$NS" "$@"; }
# Starts a program in the background inside namespace $1 (its own PID is
# recorded, so it is ended on exit).
start_bg() {
  local ns=$1; shift
  "${SUDO[@]}" ip netns exec "$ns" "$@" &
  BG_PIDS+=($!)
}

cleanup() {
  local rc=$?
  set +e
  for pid in "${BG_PIDS[@]}"; do "${SUDO[@]}" kill "$pid" 2>/dev/null; done
  for pid in "${BG_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  for ((i=${#EXIT_CMDS[@]}-1; i>=0; i--)); do eval "${EXIT_CMDS[$i]}" >/dev/null 2>&1; done
  "${SUDO[@]}" ip netns del "$NS" 2>/dev/null
  "${SUDO[@]}" rm -rf "/etc/netns/$NS" "$RIG_DIR"
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"${SUDO[@]}" ip netns add "$NS"
ns_exec ip link set lo up
ns_exec sysctl -q -w net.ipv4.ping_group_range="0 2147483647"

# Names of the lab. Addresses come from the documentation ranges and exist
# only inside the rig's namespaces.
DNSMASQ_ARGS=(
  --host-record=lab-host.orvik.test,192.0.2.10
  --host-record=multi.orvik.test,192.0.2.21
  --host-record=multi.orvik.test,192.0.2.22
)

shopt -s nullglob
for hook in "$ROOT"/scripts/testnet.d/*.sh; do
  . "$hook"
done
shopt -u nullglob

# The namespace's resolver: dnsmasq on its loopback, with no upstream server,
# so a name outside the lab is refused here and never asked elsewhere.
"${SUDO[@]}" mkdir -p "/etc/netns/$NS"
echo "nameserver 127.0.0.1" | "${SUDO[@]}" tee "/etc/netns/$NS/resolv.conf" >/dev/null
start_bg "$NS" dnsmasq --keep-in-foreground --conf-file=/dev/null --no-resolv --no-hosts \
  --no-poll --listen-address=127.0.0.1 --bind-interfaces --port=53 \
  --pid-file="$RIG_DIR/dnsmasq.pid" --user=root --domain-needed --bogus-priv \
  --local=/orvik.test/ --local=/2.0.192.in-addr.arpa/ \
  --local=/100.51.198.in-addr.arpa/ --local=/113.0.203.in-addr.arpa/ --local=/8.b.d.0.1.0.0.2.ip6.arpa/ --log-facility="$RIG_DIR/dnsmasq.log" "${DNSMASQ_ARGS[@]}"
for _ in $(seq 100); do
  ns_exec getent hosts lab-host.orvik.test >/dev/null 2>&1 && break
  sleep 0.1
done
ns_exec getent hosts lab-host.orvik.test >/dev/null || { echo "testnet: dnsmasq did not answer" >&2; exit 1; }

RUN_ENV=(ORVIK_TESTNET=1)
if [ "${RIG_XVFB:-0}" = 1 ]; then
  disp=$((100 + $$ % 400))
  start_bg "$NS" Xvfb ":$disp" -noreset -nolisten tcp -screen 0 "${RIG_XVFB_SCREEN:-1280x1024x24}"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$disp" ] && break; sleep 0.1; done
  RUN_ENV+=(DISPLAY=":$disp")
fi

if [ "$(id -u)" -eq 0 ]; then
  ns_exec env "${RUN_ENV[@]}" "$@"
else
  # Back to the calling user inside the namespace.
  ns_exec sudo -E -u "$(id -un)" env "PATH=$PATH" "${RUN_ENV[@]}" "$@"
fi
