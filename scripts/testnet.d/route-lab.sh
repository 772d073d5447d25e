# The route monitor's cases in the routed lab (sourced by scripts/testnet.sh
# after ping-lab.sh, whose namespaces and links it extends):
#
#   $NS lab0 -- r1 --down0-- r2 --down0-- dest
#                 \--down1-- r3 --down0--/
#              198.51.100.17  .18  .21  .22
#
# r3 is a second way from r1 to dest; its hop answers from 198.51.100.18.
# Each case is a destination of its own on dest, so the cases of ping-lab.sh
# keep their paths:
#   203.0.113.80  routeloss.orvik.test   r1 drops every fifth packet it
#                                        forwards toward r2 for it (20 %)
#   203.0.113.90  routedelay.orvik.test  the test namespace reaches it from
#                                        198.51.100.5, and r2 holds what it
#                                        sends itself to that address 10 ms:
#                                        hop 2 and a ping of r2
#                                        from 198.51.100.5 both take 10 ms more
#   203.0.113.100 swap.orvik.test        through r2; a test swaps the route in
#                                        r1 to go through r3 instead
#   203.0.113.110 ecmp.orvik.test        two next hops in r1, r2 and r3,
#                                        packet by packet: the kernel's
#                                        multipath hash ignores ICMP ids (and
#                                        is seeded at random on newer kernels),
#                                        so r1 routes it through r2 and marks
#                                        every second packet for r3 instead
#   203.0.113.120 hidden.orvik.test      the test namespace reaches it from
#                                        198.51.100.6, and neither r1 nor r2
#                                        sends time-exceeded to that address:
#                                        two silent hops, then the destination
#   198.18.0.0/24 (a sweep range)        dest holds the whole range and answers
#                                        the even addresses only
# Exported to the tests: ORVIK_LAB_R3_NS.

LAB_R3="$NS-r3"
"${SUDO[@]}" ip netns add "$LAB_R3"
on_exit "${SUDO[*]} ip netns del $LAB_R3"
"${SUDO[@]}" ip -n "$LAB_R3" link set lo up
"${SUDO[@]}" ip link add down1 netns "$LAB_R1" type veth peer name up0 netns "$LAB_R3"
"${SUDO[@]}" ip link add down0 netns "$LAB_R3" type veth peer name up1 netns "$LAB_DEST"
"${SUDO[@]}" ip -n "$LAB_R1" addr add 198.51.100.17/30 dev down1
"${SUDO[@]}" ip -n "$LAB_R3" addr add 198.51.100.18/30 dev up0
"${SUDO[@]}" ip -n "$LAB_R3" addr add 198.51.100.21/30 dev down0
"${SUDO[@]}" ip -n "$LAB_DEST" addr add 198.51.100.22/30 dev up1
"${SUDO[@]}" ip -n "$NS" addr add 198.51.100.5/29 dev lab0
"${SUDO[@]}" ip -n "$NS" addr add 198.51.100.6/29 dev lab0
"${SUDO[@]}" ip -n "$LAB_R1" link set down1 up
"${SUDO[@]}" ip -n "$LAB_R3" link set up0 up
"${SUDO[@]}" ip -n "$LAB_R3" link set down0 up
"${SUDO[@]}" ip -n "$LAB_DEST" link set up1 up
for lab_addr in 80 90 100 110 120; do
  "${SUDO[@]}" ip -n "$LAB_DEST" addr add "203.0.113.$lab_addr/32" dev lo
done
lab_in "$LAB_R3" sysctl -q -w net.ipv4.ip_forward=1
lab_in "$LAB_R3" sysctl -q -w net.ipv4.icmp_ratelimit=0
"${SUDO[@]}" ip -n "$LAB_R3" route add 198.51.100.0/29 via 198.51.100.17
"${SUDO[@]}" ip -n "$LAB_R3" route add 203.0.113.0/24 via 198.51.100.22
"${SUDO[@]}" ip -n "$NS" route add 203.0.113.90/32 via 198.51.100.2 src 198.51.100.5
"${SUDO[@]}" ip -n "$NS" route add 203.0.113.120/32 via 198.51.100.2 src 198.51.100.6
lab_in "$LAB_R1" iptables -A OUTPUT -p icmp --icmp-type time-exceeded -d 198.51.100.6 -j DROP
"${SUDO[@]}" ip -n "$NS" route add 198.18.0.0/24 via 198.51.100.2
"${SUDO[@]}" ip -n "$LAB_R1" route add 198.18.0.0/24 via 198.51.100.10
"${SUDO[@]}" ip -n "$LAB_R2" route add 198.18.0.0/24 via 198.51.100.14
"${SUDO[@]}" ip -n "$LAB_DEST" route add local 198.18.0.0/24 dev lo
# Bit 0 of the destination address (the IP header's last byte): odd ones dropped.
lab_in "$LAB_DEST" iptables -A INPUT -p icmp -d 198.18.0.0/24 -m u32 --u32 "16&0x1=0x1" -j DROP
lab_in "$LAB_R2" iptables -A OUTPUT -p icmp --icmp-type time-exceeded -d 198.51.100.6 -j DROP
"${SUDO[@]}" ip -n "$LAB_R1" route add 203.0.113.110/32 via 198.51.100.10
"${SUDO[@]}" ip -n "$LAB_R1" route add 203.0.113.110/32 via 198.51.100.18 table 110
"${SUDO[@]}" ip -n "$LAB_R1" rule add fwmark 110 table 110
lab_in "$LAB_R1" iptables -t mangle -A PREROUTING -d 203.0.113.110 -m statistic --mode nth --every 2 --packet 0 \
  -j MARK --set-mark 110

# The loss and the delay: this machine's kernel has no netem qdisc, so the
# loss is iptables' nth match (every fifth packet: a random drop of 20 % strays
# past 20 +- 7 % over 100 cycles about one run in ten) and the delay
# orvik-nfdelay on an NFQUEUE
# queue of its own (in r2's OUTPUT: what r2 itself sends back).
lab_in "$LAB_R1" iptables -A FORWARD -o down0 -d 203.0.113.80 -m statistic --mode nth --every 5 --packet 0 -j DROP
lab_in "$LAB_R2" iptables -A OUTPUT -d 198.51.100.5 -j NFQUEUE --queue-num 1 --queue-bypass
if [ -x "$BUILD_DIR/tests/lab/orvik-nfdelay" ]; then
  start_bg "$LAB_R2" "$BUILD_DIR/tests/lab/orvik-nfdelay" 1 10
fi

DNSMASQ_ARGS+=(
  --host-record=r3.orvik.test,198.51.100.18
  --host-record=routeloss.orvik.test,203.0.113.80
  --host-record=routedelay.orvik.test,203.0.113.90
  --host-record=swap.orvik.test,203.0.113.100
  --host-record=ecmp.orvik.test,203.0.113.110
  --host-record=hidden.orvik.test,203.0.113.120
)
export ORVIK_LAB_R3_NS="$LAB_R3"
unset lab_addr
