#!/usr/bin/python3
"""Helpers for the recorder's mail tests (run with Debian's /usr/bin/python3).

proxy LOG NAME=PORT [NAME=PORT ...]
    For each NAME, listens on a free port of 127.0.0.1 and forwards every connection to
    127.0.0.1:PORT. Prints "READY p1 p2 ..." (the listening ports, in argument order). Appends
    to LOG, in the order it happens across all listeners, "<n> <NAME> OPEN" for each accepted
    connection n and "<n> <NAME> <VERB>" for each SMTP or POP3 command line the client sends,
    written before the line is passed on. Only the command word is written, never its
    arguments (no addresses, user names, passwords or AUTH data). Stop it with SIGTERM.

decode FILE
    Prints one JSON object describing the message in FILE, decoded by Python's email package
    alone: subject, sender display name and address, recipients, Reply-To, X-Mailer, content
    type, charset and the decoded body text.
"""

import email
import email.policy
import json
import os
import signal
import socket
import sys
import threading

VERBS = {"USER", "PASS", "QUIT", "EHLO", "HELO", "AUTH", "MAIL", "RCPT", "DATA", "RSET",
         "STARTTLS", "NOOP", "STAT", "CAPA", "STLS"}


class Log:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.count = 0

    def next_connection(self, name):
        with self.lock:
            self.count += 1
            self._write("%d %s OPEN" % (self.count, name))
            return self.count

    def verb(self, n, name, verb):
        with self.lock:
            self._write("%d %s %s" % (n, name, verb))

    def _write(self, line):
        with open(self.path, "a", encoding="ascii") as f:
            f.write(line + "\n")
            f.flush()


def pump_to_server(client, server, log, n, name):
    pending = b""
    in_data = False
    try:
        while True:
            chunk = client.recv(65536)
            if not chunk:
                break
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                text = line.rstrip(b"\r")
                if in_data:
                    if text == b".":
                        in_data = False
                    continue
                word = text.split(b" ", 1)[0].decode("latin-1").upper()
                if word in VERBS:
                    log.verb(n, name, word)
                    if word == "DATA":
                        in_data = True
            server.sendall(chunk)
    except OSError:
        pass
    finally:
        try:
            server.shutdown(socket.SHUT_WR)
        except OSError:
            pass


def pump_to_client(server, client):
    try:
        while True:
            chunk = server.recv(65536)
            if not chunk:
                break
            client.sendall(chunk)
    except OSError:
        pass
    finally:
        try:
            client.shutdown(socket.SHUT_WR)
        except OSError:
            pass


def handle(client, target, log, name):
    n = log.next_connection(name)
    try:
        server = socket.create_connection(("127.0.0.1", target), timeout=10)
        server.settimeout(None)
    except OSError:
        client.close()
        return
    t = threading.Thread(target=pump_to_client, args=(server, client), daemon=True)
    t.start()
    pump_to_server(client, server, log, n, name)
    t.join()
    client.close()
    server.close()


def serve(listener, target, log, name):
    while True:
        client, _ = listener.accept()
        threading.Thread(target=handle, args=(client, target, log, name), daemon=True).start()


def proxy(args):
    log = Log(args[0])
    ports = []
    for spec in args[1:]:
        name, target = spec.split("=", 1)
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        ports.append(listener.getsockname()[1])
        threading.Thread(target=serve, args=(listener, int(target), log, name), daemon=True).start()
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    print("READY " + " ".join(str(p) for p in ports), flush=True)
    threading.Event().wait()


def decode(path):
    with open(path, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    sender = msg["from"].addresses[0]
    out = {
        "subject": str(msg["subject"]),
        "from_name": sender.display_name,
        "from_addr": sender.addr_spec,
        "to": [a.addr_spec for a in msg["to"].addresses] if msg["to"] else [],
        "reply_to": str(msg["reply-to"] or ""),
        "x_mailer": str(msg["x-mailer"] or ""),
        "content_type": msg.get_content_type(),
        "charset": msg.get_content_charset() or "",
        "body": msg.get_content(),
    }
    print(json.dumps(out))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "proxy":
        proxy(sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "decode":
        decode(sys.argv[2])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
