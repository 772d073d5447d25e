# The protocol tester's lab (sourced by scripts/testnet.sh): servers on the
# test namespace's loopback, with certificates from a test authority made
# here. Ports from 18080:
#   +0 HTTP, +1 HTTPS, +2 HTTPS with a certificate of an unknown authority,
#   +3 accepts and never answers, +4 SMTP (AUTH, STARTTLS), +5 SMTP over TLS,
#   +6 SMTP-shaped replies that come one line every 50 ms,
#   +7 IMAP, +8 IMAPS, +9 POP3, +10 POP3S (dovecot, also on ::1), +11 DICT (dictd),
#   +12 FTP (AUTH TLS offered), +13 FTPS (vsftpd: anonymous and the lab user); passive
#   data ports 18100-18109 and 18110-18119.
# Exported: ORVIK_PROTO_LAB (address), ORVIK_PROTO_PORT (first port),
# ORVIK_PROTO_CA (the test authority's certificate), ORVIK_PROTO_UP (the
# servers that started: http,https,smtp,imap,pop3,dict,ftp), ORVIK_PROTO_USER/_PASSWORD
# (the mail and FTP account).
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
  printf 'subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost\n' > san.ext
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

# dovecot (IMAP, POP3) with a configuration of the lab's own.
if [ -x /usr/sbin/dovecot ]; then
  mkdir -p "$PROTO_DIR/mail" && chmod 777 "$PROTO_DIR/mail"
  echo 'tester:{PLAIN}Secret-Pass-42' > "$PROTO_DIR/dovecot-users"
  sed -e "s|@DIR@|$PROTO_DIR|g" -e "s|@PORT@|$PROTO_PORT|g" -e "s|@IMAP@|$((PROTO_PORT + 7))|" \
    -e "s|@IMAPS@|$((PROTO_PORT + 8))|" -e "s|@POP3@|$((PROTO_PORT + 9))|" -e "s|@POP3S@|$((PROTO_PORT + 10))|" \
    "$ROOT/scripts/proto-lab/dovecot.conf" > "$PROTO_DIR/dovecot.conf"
  start_bg "$NS" /usr/sbin/dovecot -F -c "$PROTO_DIR/dovecot.conf"
fi
# dictd with a small database made here.
if [ -x /usr/sbin/dictd ] && [ -x /usr/bin/dictfmt ]; then
  dictfmt -j --utf8 -s "Orvik lab words" -u orvik-lab "$PROTO_DIR/labdict" < "$ROOT/scripts/proto-lab/labdict.txt" >/dev/null 2>&1
  printf 'access { allow * }\ndatabase lab {\n  data %s\n  index %s\n}\n' \
    "$PROTO_DIR/labdict.dict" "$PROTO_DIR/labdict.index" > "$PROTO_DIR/dictd.conf"
  chmod 644 "$PROTO_DIR"/labdict.* "$PROTO_DIR/dictd.conf"
  # Its log lines go to stderr; exec keeps the recorded PID its own.
  start_bg "$NS" /bin/sh -c "exec /usr/sbin/dictd -d nodetach -c '$PROTO_DIR/dictd.conf' -p $((PROTO_PORT + 11)) \
    --listen-to 127.0.0.1 --pid-file '$PROTO_DIR/dictd.pid' 2>/dev/null"
fi
# vsftpd, plain and implicit TLS; the lab user logs in through a PAM service
# of this rig's own (PAM reads services from /etc/pam.d only), removed on exit.
PROTO_PAM=/lib/x86_64-linux-gnu/security/pam_pwdfile.so
[ -e "$PROTO_PAM" ] || PROTO_PAM=$(find /lib /usr/lib -name pam_pwdfile.so 2>/dev/null | head -n1)
if [ -x /usr/sbin/vsftpd ] && [ -n "$PROTO_PAM" ] && [ -d /etc/pam.d ]; then
  mkdir -p "$PROTO_DIR/ftproot/pub" "$PROTO_DIR/ftpempty"
  echo "lab file" > "$PROTO_DIR/ftproot/pub/readme.txt"
  echo "welcome" > "$PROTO_DIR/ftproot/welcome.txt"
  chmod -R a+rX,go-w "$PROTO_DIR/ftproot" "$PROTO_DIR/ftpempty"
  echo "tester:$(openssl passwd -6 Secret-Pass-42)" > "$PROTO_DIR/ftp-users"
  chmod 600 "$PROTO_DIR/ftp-users"
  pam_name="orvik-lab-ftp-$NS"
  printf 'auth required %s pwdfile=%s\naccount required pam_permit.so\nsession required pam_permit.so\n' \
    "$PROTO_PAM" "$PROTO_DIR/ftp-users" | "${SUDO[@]}" tee "/etc/pam.d/$pam_name" >/dev/null
  on_exit "${SUDO[*]} rm -f '/etc/pam.d/$pam_name'"
  for kind in plain implicit; do
    port=$((PROTO_PORT + 12)) pasv=1810
    [ $kind = implicit ] && port=$((PROTO_PORT + 13)) pasv=1811
    sed -e "s|@DIR@|$PROTO_DIR|g" -e "s|@PORT@|$port|" -e "s|@PASV@|$pasv|g" -e "s|@PAM@|$pam_name|" \
      "$ROOT/scripts/proto-lab/vsftpd.conf" > "$PROTO_DIR/vsftpd-$kind.conf"
    [ $kind = implicit ] && echo "implicit_ssl=YES" >> "$PROTO_DIR/vsftpd-$kind.conf"
    start_bg "$NS" /usr/sbin/vsftpd "$PROTO_DIR/vsftpd-$kind.conf"
  done
  unset kind port pasv pam_name
fi
unset PROTO_PAM
proto_listening() { "${SUDO[@]}" ip netns exec "$NS" ss -ltn "sport = :$1" | grep -q LISTEN; }
for _ in $(seq 30); do
  proto_listening $((PROTO_PORT + 10)) && proto_listening $((PROTO_PORT + 11)) \
    && proto_listening $((PROTO_PORT + 13)) && break
  sleep 0.1
done
PROTO_UP="$(cat "$PROTO_DIR/up" 2>/dev/null)"
proto_listening $((PROTO_PORT + 7)) && proto_listening $((PROTO_PORT + 10)) && PROTO_UP="$PROTO_UP,imap,pop3"
proto_listening $((PROTO_PORT + 11)) && PROTO_UP="$PROTO_UP,dict"
proto_listening $((PROTO_PORT + 12)) && proto_listening $((PROTO_PORT + 13)) && PROTO_UP="$PROTO_UP,ftp"

export ORVIK_PROTO_LAB=127.0.0.1 ORVIK_PROTO_PORT="$PROTO_PORT" ORVIK_PROTO_CA="$PROTO_DIR/ca.crt" \
  ORVIK_PROTO_UP="$PROTO_UP" ORVIK_PROTO_USER=tester ORVIK_PROTO_PASSWORD=Secret-Pass-42
unset PROTO_DIR PROTO_PORT PROTO_UP
