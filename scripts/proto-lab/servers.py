# The protocol tester's lab servers (started by scripts/testnet.d/proto-lab.sh
# on the test namespace's loopback, HTTP and HTTPS on ::1 as well): HTTP and
# HTTPS with redirect chains, a redirect loop, a form echo, a large and a slow
# page; SMTP with AUTH and STARTTLS, SMTP over TLS, a port that accepts and
# never answers, and one whose replies come slowly.
# Usage: servers.py <dir with ca/server files> <first port>
import http.server, os, socket, ssl, sys, threading, time

root, base = sys.argv[1], int(sys.argv[2])
HOST = "127.0.0.1"
USER, PASSWORD = "tester", "Secret-Pass-42"

def context(cert, key):
    c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    c.load_cert_chain(os.path.join(root, cert), os.path.join(root, key))
    return c

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def send(self, code, body, headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
    def do_GET(self):
        p = self.path
        if p == "/page.html":
            self.send(200, b"<html>\n<body>\n<p>Lab page</p>\n</body>\n</html>\n", [("Content-Type", "text/html; charset=utf-8")])
        elif p.startswith("/hop/"):
            n = int(p[5:])
            self.send(302, b"", [("Location", "/page.html" if n <= 1 else "/hop/%d" % (n - 1))])
        elif p == "/loop":
            self.send(302, b"", [("Location", "/loop")])
        elif p == "/see-other":
            self.send(303, b"", [("Location", "/page.html")])
        elif p == "/big":
            line = b"0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123\n"
            self.send(200, line * (10 * 1024 * 1024 // len(line) + 1), [("Content-Type", "text/plain")])
        elif p.startswith("/slow/"):
            time.sleep(min(int(p[6:]), 20000) / 1000.0)
            self.send(200, b"slow answer\n", [("Content-Type", "text/plain")])
        else:
            self.send(404, b"not here\n", [("Content-Type", "text/plain")])
    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n) if n else b""
        if self.path == "/echo":
            ctype = self.headers.get("Content-Type", "")
            self.send(200, b"content-type: " + ctype.encode() + b"\nbody: " + body + b"\n", [("Content-Type", "text/plain")])
        elif self.path == "/post-moved":
            self.send(302, b"", [("Location", "/page.html")])
        else:
            self.send(404, b"not here\n")

class Http6Server(http.server.ThreadingHTTPServer):
    address_family = socket.AF_INET6

# On the IPv4 loopback and, where the namespace has it, on ::1 too.
def serve_http(port, ctx=None):
    for server_class, host in ((http.server.ThreadingHTTPServer, HOST), (Http6Server, "::1")):
        try:
            srv = server_class((host, port), Handler)
        except OSError as e:
            print("proto-lab: HTTP on", host, "not started:", e, file=sys.stderr)
            continue
        srv.daemon_threads = True
        if ctx:
            srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
        threading.Thread(target=srv.serve_forever, daemon=True).start()

def silent(port):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((HOST, port))
    s.listen(16)
    held = []
    def run():
        while True:
            c, _ = s.accept()
            held.append(c)  # kept open, never answered
    threading.Thread(target=run, daemon=True).start()

def dribble(port):
    # SMTP-shaped: greets, answers EHLO/HELO and QUIT at once, and any other
    # command with a long reply, one line every 50 ms for at most 30 s, so a
    # client can be cut off in the middle of it.
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((HOST, port))
    s.listen(16)
    def talk(c):
        with c:
            f = c.makefile("rb")
            c.sendall(b"220 orvik-lab dribbling server\r\n")
            for line in f:
                verb = line.strip().split(b" ")[0].upper()
                if verb in (b"EHLO", b"HELO"):
                    c.sendall(b"250 orvik-lab\r\n")
                elif verb == b"QUIT":
                    c.sendall(b"221 bye\r\n")
                    return
                else:
                    for i in range(1, 601):
                        c.sendall(b"250-part %d of 600\r\n" % i)
                        time.sleep(0.05)
                    c.sendall(b"250 all parts sent\r\n")
    def talk_safe(c):
        try:
            talk(c)
        except OSError:
            pass  # the client went away
    def run():
        while True:
            c, _ = s.accept()
            threading.Thread(target=talk_safe, args=(c,), daemon=True).start()
    threading.Thread(target=run, daemon=True).start()

up = []
serve_http(base)
serve_http(base + 1, context("server.crt", "server.key"))
serve_http(base + 2, context("stranger.crt", "stranger.key"))
up += ["http", "https"]
silent(base + 3)
dribble(base + 6)

try:
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult

    class Sink:
        async def handle_DATA(self, server, session, envelope):
            return "250 OK"

    def auth(server, session, envelope, mechanism, data):
        ok = data is not None and data.login == USER.encode() and data.password == PASSWORD.encode()
        return AuthResult(success=ok)

    plain = Controller(Sink(), hostname=HOST, port=base + 4, authenticator=auth, auth_require_tls=False,
                       tls_context=context("server.crt", "server.key"), require_starttls=False)
    plain.start()
    implicit = Controller(Sink(), hostname=HOST, port=base + 5, authenticator=auth, auth_require_tls=False,
                          ssl_context=context("server.crt", "server.key"), server_hostname="lab")
    implicit.start()
    up.append("smtp")
except Exception as e:  # the other servers stay up
    print("proto-lab: SMTP server not started:", e, file=sys.stderr)

with open(os.path.join(root, "up"), "w") as f:
    f.write(",".join(up) + "\n")
threading.Event().wait()
