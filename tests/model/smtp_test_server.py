#!/usr/bin/python3
"""SMTP server for the mail client tests, on 127.0.0.1 and a free port.

Prints "PORT <n>" once it listens. Every accepted message is written (atomically) as JSON to
--out: sender, recipients, the authenticated login, the message bytes in base64, and its headers
as Python's email package reads them ("headers").
Exits with 77 when aiosmtpd is missing, so that the tests can skip.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import email.utils
import json
import os
import ssl
import sys
import warnings

try:
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
except ImportError:
    sys.exit(77)


def parsed_headers(content):
    """The Date and Message-ID headers of a message as the email package parses them: the raw
    texts, the date as ISO 8601 (null when unparsable), whether the raw date is the canonical
    form of that date (so its day name fits), and every defect the parser found."""
    message = email.message_from_bytes(content, policy=email.policy.default)
    raw = email.message_from_bytes(content, policy=email.policy.compat32)
    defects = [type(d).__name__ for d in message.defects]
    date = message["Date"]
    message_id = message["Message-ID"]
    for header in (date, message_id):
        if header is not None:
            defects += [type(d).__name__ for d in header.defects]
    when = date.datetime if date is not None else None
    return {
        "date_count": len(message.get_all("Date", [])),
        "message_id_count": len(message.get_all("Message-ID", [])),
        "date": raw["Date"],
        "date_iso": when.isoformat() if when is not None else None,
        "date_canonical": when is not None and email.utils.format_datetime(when) == raw["Date"],
        "message_id": str(message_id) if message_id is not None else None,
        "defects": defects,
    }


def main():
    # Plain AUTH is what some of the tests check; the server's advice against it is noise here.
    warnings.simplefilter("ignore")
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--auth", help="user:password that AUTH must give; AUTH is then required")
    p.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"), help="offer STARTTLS and require it")
    p.add_argument("--reject-rcpt", action="append", default=[])
    p.add_argument("--defer-rcpt", action="append", default=[], help="answered with a temporary refusal")
    p.add_argument("--reject-data", action="store_true")
    a = p.parse_args()

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address in a.reject_rcpt:
                return "550 5.1.1 No such user here"
            if address in a.defer_rcpt:
                return "450 4.2.1 Mailbox busy, try later"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if a.reject_data:
                return "554 5.6.0 Message refused <by policy>"
            login = getattr(session, "auth_data", None)
            record = {
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "login": login.decode("utf-8") if isinstance(login, bytes) else login,
                "tls": session.ssl is not None,
                "data": base64.b64encode(envelope.original_content).decode("ascii"),
                "headers": parsed_headers(envelope.original_content),
            }
            tmp = a.out + ".tmp"
            with open(tmp, "w") as f:
                json.dump(record, f)
            os.replace(tmp, a.out)
            return "250 OK queued"

    def authenticator(server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword) or a.auth is None:
            return AuthResult(success=False, handled=False)
        user, password = a.auth.split(":", 1)
        ok = auth_data.login == user.encode() and auth_data.password == password.encode()
        return AuthResult(success=ok, handled=False, auth_data=auth_data.login if ok else None)

    tls_context = None
    if a.tls:
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(a.tls[0], a.tls[1])

    def factory():
        return SMTP(
            Handler(),
            hostname="test.invalid",
            tls_context=tls_context,
            require_starttls=tls_context is not None,
            auth_required=a.auth is not None,
            auth_require_tls=tls_context is not None,
            authenticator=authenticator if a.auth else None,
        )

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, host="127.0.0.1", port=0))
    port = server.sockets[0].getsockname()[1]
    print(f"PORT {port}", flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
