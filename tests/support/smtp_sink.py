#!/usr/bin/python3
"""SMTP server for the contact message tests (aiosmtpd).

    smtp_sink.py OUTFOLDER USER PASSWORD

Listens on 127.0.0.1 (a free port), prints "listening PORT", requires a
login as USER with PASSWORD (without TLS: loopback only) and writes each
message it receives to OUTFOLDER/N.eml and its envelope to OUTFOLDER/N.env
(MAIL FROM, then each RCPT TO, one a line). Ends after 300 seconds or when
the process that started it has gone.
"""
import asyncio
import logging
import os
import sys
import warnings

warnings.simplefilter("ignore")  # plain AUTH is what the test wants, on loopback only
logging.getLogger("mail.log").setLevel(logging.CRITICAL)

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

folder, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
parent = os.getppid()
count = 0


class Handler:
    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        base = os.path.join(folder, str(count))
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write("\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
        os.rename(base + ".eml.part", base + ".eml")
        return "250 OK"


def authenticate(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == user and data.password == password
    return AuthResult(success=ok, handled=False)


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(Handler(), authenticator=authenticate, auth_required=True,
                     auth_require_tls=False, decode_data=False),
        "127.0.0.1", 0)
    print("listening", server.sockets[0].getsockname()[1], flush=True)
    for _ in range(300 * 4):
        if os.getppid() != parent:
            break
        await asyncio.sleep(0.25)


asyncio.run(main())
