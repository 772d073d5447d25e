# The routed lab behind the test namespace (sourced by scripts/testnet.sh):
#
#   $NS  lab0 ---- r1 ---- r2 ---- dest
#        198.51.100.1   .2  .9  .10  .13  .14
#        198.51.100.3 (source address for silent.orvik.test)
#        198.51.100.4 (source address for dark.orvik.test)
#
# dest answers on 203.0.113.10 (dest.orvik.test), three hops away. Each case
# of the lab is a destination address of its own, so nothing is toggled:
#   203.0.113.20  blackhole.orvik.test    dest drops ICMP to it
#   203.0.113.30  silent.orvik.test       r2 sends no time-exceeded about it
#                                         (the test namespace reaches it from
#                                         198.51.100.3, and r2 drops
#                                         time-exceeded messages to that address)
#   203.0.113.40  slow.orvik.test         held ORVIK_LAB_DELAY_MS in r1 each way
#                                         (orvik-nfdelay on an NFQUEUE queue)
#   203.0.113.50  flaky.orvik.test        dest drops the third of every six
#                                         echo requests to it (a trace gets no
#                                         answer to probe 3 of hop 3 only)
#   203.0.113.60  dark.orvik.test         nothing answers: dest drops ICMP to
#                                         it and the test namespace, which
#                                         reaches it from 198.51.100.4, drops
#                                         the time-exceeded messages to that
#                                         address
#   203.0.113.70  lossy.orvik.test        dest drops a random 20 % of the echo
#                                         requests to it
#   203.0.113.200 unreachable.orvik.test  r2 answers "host unreachable"
#                                         (iptables REJECT: an `unreachable`
#                                         route would answer the same, but the
#                                         kernel allows those answers only 5 at
#                                         once then 1 a second per source, with
#                                         no per-namespace setting to lift it)
# r1.orvik.test is 198.51.100.2, r2.orvik.test 198.51.100.10. The link
# r1-r2 has an MTU of 1400, so r1 answers "fragmentation needed" to larger
# packets that may not be fragmented.
#
# The same lab in IPv6 (2001:db8::/32, inside the rig only), on the same
# links:
#   $NS 2001:db8:1::1 (::3, ::4 as above) -- r1 2001:db8:1::2, 2001:db8:2::1
#   -- r2 2001:db8:2::2, 2001:db8:3::1 -- dest 2001:db8:3::2
# with the cases at 2001:db8:113::10 (dest6), ::20 (blackhole6), ::30
# (silent6), ::40 (slow6), ::50 (flaky6), ::60 (dark6), ::70 (lossy6), and
# r2 answering "destination unreachable" with code 3 (address unreachable)
# for ::200 (unreachable6), code 0 for ::201, code 1 for ::202, code 4 for
# ::204, code 5 for ::205 and code 6 for ::206. The "6" names have only
# AAAA records; dual.orvik.test has both 203.0.113.10 and 2001:db8:113::10.
# The routers' addresses on the path have PTR records r1/r2.orvik.test.
#
# $NS-closed is a namespace with only lo, where net.ipv4.ping_group_range is
# closed ("1 0"), for sending through the orvik-icmp helper.
#
# Exported to the tests: ORVIK_LAB=1, ORVIK_LAB_R1_NS, ORVIK_LAB_R2_NS,
# ORVIK_LAB_DEST_NS, ORVIK_LAB_CLOSED_NS, ORVIK_LAB_DELAY_MS.

LAB_R1="$NS-r1"
LAB_R2="$NS-r2"
LAB_DEST="$NS-dest"
LAB_CLOSED="$NS-closed"
LAB_DELAY_MS=${ORVIK_LAB_DELAY_MS:-10}

for lab_ns in "$LAB_R1" "$LAB_R2" "$LAB_DEST" "$LAB_CLOSED"; do
  "${SUDO[@]}" ip netns add "$lab_ns"
  on_exit "${SUDO[*]} ip netns del $lab_ns"
  "${SUDO[@]}" ip -n "$lab_ns" link set lo up
done
lab_in() { local ns=$1; shift; "${SUDO[@]}" ip netns exec "$ns" "$@"; }

# Links (each end is made directly in its namespace: no names in the host's).
"${SUDO[@]}" ip link add lab0 netns "$NS" type veth peer name up0 netns "$LAB_R1"
"${SUDO[@]}" ip link add down0 netns "$LAB_R1" type veth peer name up0 netns "$LAB_R2"
"${SUDO[@]}" ip link add down0 netns "$LAB_R2" type veth peer name up0 netns "$LAB_DEST"

"${SUDO[@]}" ip -n "$NS" addr add 198.51.100.1/29 dev lab0
"${SUDO[@]}" ip -n "$NS" addr add 198.51.100.3/29 dev lab0
"${SUDO[@]}" ip -n "$NS" addr add 198.51.100.4/29 dev lab0
"${SUDO[@]}" ip -n "$LAB_R1" addr add 198.51.100.2/29 dev up0
"${SUDO[@]}" ip -n "$LAB_R1" addr add 198.51.100.9/30 dev down0
"${SUDO[@]}" ip -n "$LAB_R2" addr add 198.51.100.10/30 dev up0
"${SUDO[@]}" ip -n "$LAB_R2" addr add 198.51.100.13/30 dev down0
"${SUDO[@]}" ip -n "$LAB_DEST" addr add 198.51.100.14/30 dev up0
for lab_addr in 10 20 30 40 50 60 70; do
  "${SUDO[@]}" ip -n "$LAB_DEST" addr add "203.0.113.$lab_addr/32" dev lo
done
"${SUDO[@]}" ip -n "$NS" link set lab0 up
for lab_ns in "$LAB_R1" "$LAB_R2"; do
  "${SUDO[@]}" ip -n "$lab_ns" link set up0 up
  "${SUDO[@]}" ip -n "$lab_ns" link set down0 up
done
"${SUDO[@]}" ip -n "$LAB_DEST" link set up0 up
"${SUDO[@]}" ip -n "$LAB_R1" link set down0 mtu 1400
"${SUDO[@]}" ip -n "$LAB_R2" link set up0 mtu 1400

# Explicit routes only.
"${SUDO[@]}" ip -n "$NS" route add 198.51.100.8/29 via 198.51.100.2
"${SUDO[@]}" ip -n "$NS" route add 203.0.113.0/24 via 198.51.100.2
"${SUDO[@]}" ip -n "$NS" route add 203.0.113.30/32 via 198.51.100.2 src 198.51.100.3
"${SUDO[@]}" ip -n "$NS" route add 203.0.113.60/32 via 198.51.100.2 src 198.51.100.4
"${SUDO[@]}" ip -n "$LAB_R1" route add 198.51.100.12/30 via 198.51.100.10
"${SUDO[@]}" ip -n "$LAB_R1" route add 203.0.113.0/24 via 198.51.100.10
"${SUDO[@]}" ip -n "$LAB_R2" route add 198.51.100.0/29 via 198.51.100.9
"${SUDO[@]}" ip -n "$LAB_R2" route add 203.0.113.0/24 via 198.51.100.14
"${SUDO[@]}" ip -n "$LAB_DEST" route add 198.51.100.0/28 via 198.51.100.13

for lab_ns in "$LAB_R1" "$LAB_R2"; do
  lab_in "$lab_ns" sysctl -q -w net.ipv4.ip_forward=1
done
# One ICMP error per second per peer (the default) would spoil back-to-back probes.
for lab_ns in "$LAB_R1" "$LAB_R2" "$LAB_DEST"; do
  lab_in "$lab_ns" sysctl -q -w net.ipv4.icmp_ratelimit=0
done
lab_in "$LAB_CLOSED" sysctl -q -w net.ipv4.ping_group_range="1 0"

# IPv6 on the same links (nodad: usable at once, without duplicate detection).
lab_addr6() { "${SUDO[@]}" ip -n "$1" -6 addr add "$2" dev "$3" nodad; }
lab_addr6 "$NS" 2001:db8:1::1/64 lab0
lab_addr6 "$NS" 2001:db8:1::3/64 lab0
lab_addr6 "$NS" 2001:db8:1::4/64 lab0
lab_addr6 "$LAB_R1" 2001:db8:1::2/64 up0
lab_addr6 "$LAB_R1" 2001:db8:2::1/64 down0
lab_addr6 "$LAB_R2" 2001:db8:2::2/64 up0
lab_addr6 "$LAB_R2" 2001:db8:3::1/64 down0
lab_addr6 "$LAB_DEST" 2001:db8:3::2/64 up0
for lab_addr in 10 20 30 40 50 60 70; do
  lab_addr6 "$LAB_DEST" "2001:db8:113::$lab_addr/128" lo
done
# The source address is given: the kernel would pick ::4 (dark6's source).
"${SUDO[@]}" ip -n "$NS" -6 route add 2001:db8::/32 via 2001:db8:1::2 src 2001:db8:1::1
"${SUDO[@]}" ip -n "$NS" -6 route add 2001:db8:113::30/128 via 2001:db8:1::2 src 2001:db8:1::3
"${SUDO[@]}" ip -n "$NS" -6 route add 2001:db8:113::60/128 via 2001:db8:1::2 src 2001:db8:1::4
"${SUDO[@]}" ip -n "$LAB_R1" -6 route add 2001:db8:3::/64 via 2001:db8:2::2
"${SUDO[@]}" ip -n "$LAB_R1" -6 route add 2001:db8:113::/64 via 2001:db8:2::2
"${SUDO[@]}" ip -n "$LAB_R2" -6 route add 2001:db8:1::/64 via 2001:db8:2::1
"${SUDO[@]}" ip -n "$LAB_R2" -6 route add 2001:db8:113::/64 via 2001:db8:3::2
"${SUDO[@]}" ip -n "$LAB_DEST" -6 route add 2001:db8::/32 via 2001:db8:3::1
for lab_ns in "$LAB_R1" "$LAB_R2"; do
  lab_in "$lab_ns" sysctl -q -w net.ipv6.conf.all.forwarding=1
done
for lab_ns in "$LAB_R1" "$LAB_R2" "$LAB_DEST"; do
  lab_in "$lab_ns" sysctl -q -w net.ipv6.icmp.ratelimit=0
done

# The cases.
lab_in "$LAB_R2" iptables -A OUTPUT -p icmp --icmp-type time-exceeded -d 198.51.100.3 -j DROP
lab_in "$LAB_DEST" iptables -A INPUT -p icmp -d 203.0.113.20 -j DROP
lab_in "$LAB_DEST" iptables -A INPUT -p icmp --icmp-type echo-request -d 203.0.113.50 \
  -m statistic --mode nth --every 6 --packet 2 -j DROP
lab_in "$LAB_DEST" iptables -A INPUT -p icmp -d 203.0.113.60 -j DROP
lab_in "$LAB_DEST" iptables -A INPUT -p icmp --icmp-type echo-request -d 203.0.113.70 \
  -m statistic --mode random --probability 0.2 -j DROP
ns_exec iptables -A INPUT -p icmp --icmp-type time-exceeded -d 198.51.100.4 -j DROP
lab_in "$LAB_R2" iptables -A FORWARD -d 203.0.113.200 -j REJECT --reject-with icmp-host-unreachable
lab_in "$LAB_R1" iptables -A FORWARD -d 203.0.113.40 -j NFQUEUE --queue-num 0 --queue-bypass
lab_in "$LAB_R1" iptables -A FORWARD -s 203.0.113.40 -j NFQUEUE --queue-num 0 --queue-bypass
lab_in "$LAB_R2" ip6tables -A OUTPUT -p icmpv6 --icmpv6-type time-exceeded -d 2001:db8:1::3 -j DROP
lab_in "$LAB_DEST" ip6tables -A INPUT -p icmpv6 --icmpv6-type echo-request -d 2001:db8:113::20 -j DROP
lab_in "$LAB_DEST" ip6tables -A INPUT -p icmpv6 --icmpv6-type echo-request -d 2001:db8:113::50 \
  -m statistic --mode nth --every 6 --packet 2 -j DROP
lab_in "$LAB_DEST" ip6tables -A INPUT -p icmpv6 --icmpv6-type echo-request -d 2001:db8:113::60 -j DROP
lab_in "$LAB_DEST" ip6tables -A INPUT -p icmpv6 --icmpv6-type echo-request -d 2001:db8:113::70 \
  -m statistic --mode random --probability 0.2 -j DROP
ns_exec ip6tables -A INPUT -p icmpv6 --icmpv6-type time-exceeded -d 2001:db8:1::4 -j DROP
# ip6tables REJECT knows codes 0, 1, 3, 4, 5 and 6 (no "beyond scope", 2).
for lab_case in "200 icmp6-addr-unreachable" "201 icmp6-no-route" "202 icmp6-adm-prohibited" \
                "204 icmp6-port-unreachable" "205 icmp6-policy-fail" "206 icmp6-reject-route"; do
  lab_in "$LAB_R2" ip6tables -A FORWARD -d "2001:db8:113::${lab_case% *}" -j REJECT --reject-with "${lab_case#* }"
done
lab_in "$LAB_R1" ip6tables -A FORWARD -d 2001:db8:113::40 -j NFQUEUE --queue-num 0 --queue-bypass
lab_in "$LAB_R1" ip6tables -A FORWARD -s 2001:db8:113::40 -j NFQUEUE --queue-num 0 --queue-bypass
lab_delay="$BUILD_DIR/tests/lab/orvik-nfdelay"
if [ -x "$lab_delay" ]; then
  start_bg "$LAB_R1" "$lab_delay" 0 "$LAB_DELAY_MS"
else
  echo "testnet: $lab_delay is not built; slow.orvik.test is not delayed" >&2
  LAB_DELAY_MS=0
fi

DNSMASQ_ARGS+=(
  --host-record=r1.orvik.test,198.51.100.2
  --host-record=r2.orvik.test,198.51.100.10
  --host-record=dest.orvik.test,203.0.113.10
  --host-record=blackhole.orvik.test,203.0.113.20
  --host-record=silent.orvik.test,203.0.113.30
  --host-record=slow.orvik.test,203.0.113.40
  --host-record=flaky.orvik.test,203.0.113.50
  --host-record=dark.orvik.test,203.0.113.60
  --host-record=lossy.orvik.test,203.0.113.70
  --host-record=unreachable.orvik.test,203.0.113.200
  --host-record=dest6.orvik.test,2001:db8:113::10
  --host-record=blackhole6.orvik.test,2001:db8:113::20
  --host-record=silent6.orvik.test,2001:db8:113::30
  --host-record=slow6.orvik.test,2001:db8:113::40
  --host-record=flaky6.orvik.test,2001:db8:113::50
  --host-record=dark6.orvik.test,2001:db8:113::60
  --host-record=lossy6.orvik.test,2001:db8:113::70
  --host-record=unreachable6.orvik.test,2001:db8:113::200
  --ptr-record=2.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.1.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa,r1.orvik.test
  --ptr-record=2.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.2.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa,r2.orvik.test
  --ptr-record=1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.3.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa,r2.orvik.test
  --ptr-record=1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.2.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa,r1.orvik.test
)
# A name with both records; its IPv4 address is dest's.
DNSMASQ_ARGS+=(--host-record=dual.orvik.test,203.0.113.10,2001:db8:113::10)

export ORVIK_LAB=1 ORVIK_LAB_R1_NS="$LAB_R1" ORVIK_LAB_R2_NS="$LAB_R2" \
  ORVIK_LAB_DEST_NS="$LAB_DEST" ORVIK_LAB_CLOSED_NS="$LAB_CLOSED" ORVIK_LAB_DELAY_MS="$LAB_DELAY_MS"
unset lab_ns lab_addr lab_delay lab_case
unset -f lab_addr6
