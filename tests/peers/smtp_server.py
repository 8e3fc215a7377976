#!/usr/bin/python3
"""SMTP server for the mail tests, built on aiosmtpd (run it with Debian's /usr/bin/python3).

Listens on 127.0.0.1 only. With --port 0 it binds a free port itself; either way it prints
"READY <port>" on stdout once it accepts connections. Stop it with SIGTERM.

--maildir OUT stores each accepted message as OUT/NNNN.eml (the data exactly as received,
dot-stuffing undone) plus OUT/NNNN.json ({"mail_from", "rcpt_tos", "auth_user", "tls"}), and
appends one JSON line per command event to OUT/events.jsonl: {"event": "ehlo"|"helo"|"auth"|
"mail"|"rcpt"|"data", ...}. Files appear before the server answers, so a client that has its
reply can read them at once. AUTH events carry the user name and the outcome, never a password.
"""

import argparse
import asyncio
import errno
import fnmatch
import json
import logging
import os
import signal
import socket
import ssl
import sys
import threading
import time
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

from peer_lifetime import exit_with_parent


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.count = 0
        if folder:
            os.makedirs(folder, exist_ok=True)

    def _write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)

    def event(self, **fields):
        if not self.folder:
            return
        with self.lock:
            with open(os.path.join(self.folder, "events.jsonl"), "a", encoding="utf-8") as f:
                f.write(json.dumps(fields) + "\n")

    def message(self, envelope, session, tls):
        if not self.folder:
            return
        with self.lock:
            self.count += 1
            stem = "%04d" % self.count
            meta = {
                "mail_from": envelope.mail_from,
                "rcpt_tos": list(envelope.rcpt_tos),
                "auth_user": auth_user(session),
                "tls": tls,
            }
            self._write(stem + ".eml", envelope.original_content)
            self._write(stem + ".json", json.dumps(meta).encode("utf-8"))


def is_tls(server):
    transport = server.transport
    return transport is not None and transport.get_extra_info("ssl_object") is not None


def auth_user(session):
    data = session.auth_data
    if isinstance(data, LoginPassword):
        return data.login.decode("utf-8", "replace")
    return None


class Handler:
    def __init__(self, store, refuse_rcpt):
        self.store = store
        self.refuse_rcpt = refuse_rcpt

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        self.store.event(event="ehlo", name=hostname, tls=is_tls(server))
        return responses

    async def handle_HELO(self, server, session, envelope, hostname):
        session.host_name = hostname
        self.store.event(event="helo", name=hostname, tls=is_tls(server))
        return "250 {}".format(server.hostname)

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        self.store.event(event="mail", address=address)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        refused = bool(self.refuse_rcpt) and fnmatch.fnmatch(address, self.refuse_rcpt)
        self.store.event(event="rcpt", address=address, refused=refused)
        if refused:
            return "550 5.1.1 <{}>: Recipient address rejected".format(address)
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.store.message(envelope, session, is_tls(server))
        self.store.event(event="data", size=len(envelope.original_content))
        return "250 Message accepted for delivery"


class Authenticator:
    def __init__(self, store, user, password):
        self.store = store
        self.user = user
        self.password = password

    def __call__(self, server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            self.store.event(event="auth", mechanism=mechanism, user=None, ok=False)
            return AuthResult(success=False, handled=False)
        login = auth_data.login.decode("utf-8", "replace")
        ok = login == self.user and auth_data.password.decode("utf-8", "replace") == self.password
        self.store.event(event="auth", mechanism=mechanism, user=login, ok=ok,
                         tls=is_tls(server))
        # handled=False lets aiosmtpd send the 535 itself; handled=True would leave the client
        # waiting for a reply that never comes.
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)


class BoundController(Controller):
    """A Controller that serves on a socket bound beforehand, so port 0 gives a free port
    without a window in which another process could take it."""

    def __init__(self, handler, sock, **kwargs):
        self._sock = sock
        super().__init__(handler, hostname="127.0.0.1", port=sock.getsockname()[1], **kwargs)

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self._sock, ssl=self.ssl_context)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--auth-user")
    parser.add_argument("--auth-pass")
    parser.add_argument("--maildir")
    parser.add_argument("--refuse-rcpt")
    args = parser.parse_args()
    exit_with_parent()

    # A plain server that asks for AUTH is exactly what some tests want; aiosmtpd's advice
    # against it would only clutter the test output.
    warnings.filterwarnings("ignore", message="Requiring AUTH while not requiring TLS")
    logging.getLogger("mail.log").setLevel(logging.ERROR)

    store = Store(args.maildir)
    context = None
    if args.tls != "none":
        if not args.cert or not args.key:
            parser.error("--tls needs --cert and --key")
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    smtp_kwargs = {"server_hostname": "localhost"}
    if args.tls == "starttls":
        smtp_kwargs.update(tls_context=context, require_starttls=True)
    if args.auth_user is not None:
        smtp_kwargs.update(
            authenticator=Authenticator(store, args.auth_user, args.auth_pass or ""),
            auth_required=True,
            # Plain servers still ask for AUTH; a STARTTLS server offers it only once
            # secured. aiosmtpd does not count implicit TLS as secured, hence "starttls".
            auth_require_tls=args.tls == "starttls",
        )

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    # A fixed port (587, 465) may be held for a moment by another test run on the same machine,
    # which CTest's resource lock does not see: wait for it, within the starter's bound.
    bind_deadline = time.monotonic() + 15
    while True:
        try:
            sock.bind(("127.0.0.1", args.port))
            break
        except OSError as error:
            if error.errno != errno.EADDRINUSE or args.port == 0 or time.monotonic() > bind_deadline:
                raise
            time.sleep(0.2)
    sock.listen(16)

    controller = BoundController(
        Handler(store, args.refuse_rcpt), sock,
        ssl_context=context if args.tls == "implicit" else None,
        **smtp_kwargs)
    controller.start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    print("READY %d" % sock.getsockname()[1], flush=True)
    while not stop.wait(0.5):
        pass
    controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
