# The port-scan lab (sourced by scripts/testnet.sh): a namespace of its own
# behind a veth pair, so scans never touch a loopback with real services.
#
#   $NS  tcp0 192.0.2.161/30 ---- 192.0.2.162 tcplab.orvik.test ($NS-tcp)
#             2001:db8:c0::1/64 ---- 2001:db8:c0::2 tcplab6.orvik.test (AAAA only)
#
# On both addresses alike:
#   ports 21 22 80 443 993   listening (one small python3 listener)
#   port 81, ports 2001-3000 filtered: iptables DROP (a connect gets no answer)
#   port 82                  rejected: iptables REJECT --reject-with tcp-reset
#   every other port         closed (the kernel answers with a reset)
#
# Exported to the tests: ORVIK_TCP_LAB (the address), ORVIK_TCP_LAB_NS,
# ORVIK_TCP_LAB6 (its IPv6 address), ORVIK_TCP_LAB_OPEN (the listening ports, comma-separated),
# ORVIK_TCP_LAB_DROP, ORVIK_TCP_LAB_REJECT, ORVIK_TCP_LAB_DROP_RANGE (first-last).

TCP_LAB_NS="$NS-tcp"
TCP_LAB_ADDR=192.0.2.162
TCP_LAB_ADDR6=2001:db8:c0::2
TCP_LAB_OPEN=21,22,80,443,993

"${SUDO[@]}" ip netns add "$TCP_LAB_NS"
on_exit "${SUDO[*]} ip netns del $TCP_LAB_NS"
"${SUDO[@]}" ip -n "$TCP_LAB_NS" link set lo up
"${SUDO[@]}" ip link add tcp0 netns "$NS" type veth peer name tcp0 netns "$TCP_LAB_NS"
"${SUDO[@]}" ip -n "$NS" addr add 192.0.2.161/30 dev tcp0
"${SUDO[@]}" ip -n "$TCP_LAB_NS" addr add "$TCP_LAB_ADDR/30" dev tcp0
"${SUDO[@]}" ip -n "$NS" -6 addr add 2001:db8:c0::1/64 dev tcp0 nodad
"${SUDO[@]}" ip -n "$TCP_LAB_NS" -6 addr add "$TCP_LAB_ADDR6/64" dev tcp0 nodad
"${SUDO[@]}" ip -n "$NS" link set tcp0 up
"${SUDO[@]}" ip -n "$TCP_LAB_NS" link set tcp0 up

for tables in iptables ip6tables; do
  "${SUDO[@]}" ip netns exec "$TCP_LAB_NS" $tables -A INPUT -p tcp --dport 81 -j DROP
  "${SUDO[@]}" ip netns exec "$TCP_LAB_NS" $tables -A INPUT -p tcp --dport 2001:3000 -j DROP
  "${SUDO[@]}" ip netns exec "$TCP_LAB_NS" $tables -A INPUT -p tcp --dport 82 -j REJECT --reject-with tcp-reset
done

# Accepts on every listening port and closes each connection at once.
start_bg "$TCP_LAB_NS" /usr/bin/python3 -c '
import selectors, socket, sys
sel = selectors.DefaultSelector()
for port in sys.argv[1].split(","):
    for family, address in ((socket.AF_INET, sys.argv[2]), (socket.AF_INET6, sys.argv[3])):
        s = socket.socket(family)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((address, int(port)))
        s.listen(512)
        sel.register(s, selectors.EVENT_READ)
while True:
    for key, _ in sel.select():
        try:
            key.fileobj.accept()[0].close()
        except OSError:
            pass
' "$TCP_LAB_OPEN" "$TCP_LAB_ADDR" "$TCP_LAB_ADDR6"
for _ in $(seq 50); do
  "${SUDO[@]}" ip netns exec "$TCP_LAB_NS" ss -ltn "sport = :993" | grep -q LISTEN && break
  sleep 0.1
done

DNSMASQ_ARGS+=(--host-record=tcplab.orvik.test,$TCP_LAB_ADDR --host-record=tcplab6.orvik.test,$TCP_LAB_ADDR6)

export ORVIK_TCP_LAB="$TCP_LAB_ADDR" ORVIK_TCP_LAB6="$TCP_LAB_ADDR6" ORVIK_TCP_LAB_NS="$TCP_LAB_NS" ORVIK_TCP_LAB_OPEN="$TCP_LAB_OPEN" \
  ORVIK_TCP_LAB_DROP=81 ORVIK_TCP_LAB_REJECT=82 ORVIK_TCP_LAB_DROP_RANGE=2001-3000
unset TCP_LAB_NS TCP_LAB_ADDR TCP_LAB_ADDR6 TCP_LAB_OPEN
