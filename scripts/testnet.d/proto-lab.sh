# The protocol tester's lab (sourced by scripts/testnet.sh): servers on the
# test namespace's loopback, with certificates from a test authority made
# here. Ports from 18080:
#   +0 HTTP, +1 HTTPS, +2 HTTPS with a certificate of an unknown authority,
#   +3 accepts and never answers, +4 SMTP (AUTH, STARTTLS), +5 SMTP over TLS.
# Exported: ORVIK_PROTO_LAB (address), ORVIK_PROTO_PORT (first port),
# ORVIK_PROTO_CA (the test authority's certificate), ORVIK_PROTO_UP (the
# servers that started: http,https,smtp), ORVIK_PROTO_USER/_PASSWORD.
# A server that fails to start is left out of ORVIK_PROTO_UP; the others stay.

PROTO_DIR="$RIG_DIR/proto"
PROTO_PORT=18080
mkdir -p "$PROTO_DIR"
(
  cd "$PROTO_DIR" || exit 1
  for who in ca stranger-ca; do
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvik $who" \
      -keyout "$who.key" -out "$who.crt" >/dev/null 2>&1
  done
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' > san.ext
  for pair in server:ca stranger:stranger-ca; do
    name=${pair%%:*} ca=${pair##*:}
    openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$name.key" -out "$name.csr" >/dev/null 2>&1
    openssl x509 -req -in "$name.csr" -CA "$ca.crt" -CAkey "$ca.key" -CAcreateserial -days 2 \
      -extfile san.ext -out "$name.crt" >/dev/null 2>&1
  done
  chmod 644 ./*
)
start_bg "$NS" /usr/bin/python3 "$ROOT/scripts/proto-lab/servers.py" "$PROTO_DIR" "$PROTO_PORT"
for _ in $(seq 50); do
  [ -s "$PROTO_DIR/up" ] && break
  sleep 0.1
done

export ORVIK_PROTO_LAB=127.0.0.1 ORVIK_PROTO_PORT="$PROTO_PORT" ORVIK_PROTO_CA="$PROTO_DIR/ca.crt" \
  ORVIK_PROTO_UP="$(cat "$PROTO_DIR/up" 2>/dev/null)" ORVIK_PROTO_USER=tester ORVIK_PROTO_PASSWORD=Secret-Pass-42
unset PROTO_DIR PROTO_PORT
