#!/usr/bin/python3
"""An SMTP submission server for tests: AUTH against a user list, STARTTLS or TLS on connect,
and delivery over LMTP into the test IMAP server, so a sent mail really arrives."""
import argparse
import asyncio
import signal
import smtplib
import ssl

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--lmtp-port", type=int, required=True)
    p.add_argument("--users", required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--mode", choices=["starttls", "tls"], default="starttls")
    a = p.parse_args()

    users = {}
    with open(a.users) as f:
        for line in f:
            name, pw = line.rstrip("\n").split(":", 1)
            users[name] = pw

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and \
            users.get(auth_data.login.decode()) == auth_data.password.decode()
        return AuthResult(success=ok)

    class Relay:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address.lower() not in users:
                return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            lmtp = smtplib.LMTP("127.0.0.1", a.lmtp_port)
            try:
                lmtp.sendmail(envelope.mail_from, envelope.rcpt_tos, envelope.original_content)
            finally:
                lmtp.quit()
            return "250 Message accepted for delivery"

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(a.cert, a.key)
    common = dict(hostname="127.0.0.1", port=a.port, authenticator=authenticate,
                  auth_require_tls=True, auth_exclude_mechanism=["CRAM-MD5"])
    if a.mode == "tls":
        controller = Controller(Relay(), ssl_context=context, **common)
    else:
        controller = Controller(Relay(), tls_context=context, require_starttls=True, **common)
    controller.start()
    print("ready", flush=True)
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
    controller.stop()


if __name__ == "__main__":
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    main()
