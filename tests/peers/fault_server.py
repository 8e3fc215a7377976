#!/usr/bin/python3
"""Misbehaving mail servers for the fault tests. Listens on 127.0.0.1 (a free port unless
--port is given), prints "READY <port>" and serves every connection in its own thread until
SIGTERM. --log FILE appends every line received from clients (one per line, as received).

Modes:
  silent          accepts the connection and never says anything
  close           accepts and closes at once
  drip            sends a greeting one byte per second, never finishing it
  drop-during-data  a proper SMTP dialogue until DATA, then drops the connection after the
                  first line of message data
  stall-after-data  a proper SMTP dialogue, but never answers the end of the message
  no-ehlo         an SMTP server from before ESMTP: multi-line greeting, 502 to EHLO,
                  250 to HELO, multi-line replies elsewhere, stores nothing
  starttls-inject answers STARTTLS with 220 and a second, unasked reply in the same packet
"""

import argparse
import os
import signal
import socket
import sys
import threading
import time

from peer_lifetime import exit_with_parent


class Conn:
    def __init__(self, sock, log):
        self.sock = sock
        self.file = sock.makefile("rb")
        self.log = log

    def send(self, text):
        self.sock.sendall(text.encode("ascii"))

    def line(self):
        data = self.file.readline(65536)
        if not data:
            return None
        if self.log:
            with open(self.log, "ab") as f:
                f.write(data.rstrip(b"\r\n") + b"\n")
        return data.rstrip(b"\r\n").decode("latin-1")


def smtp_dialogue(conn, mode):
    if mode == "no-ehlo":
        conn.send("220-fault.test ESMTP-less server\r\n220-second line\r\n220 ready\r\n")
    else:
        conn.send("220 fault.test ESMTP ready\r\n")
    while True:
        line = conn.line()
        if line is None:
            return
        verb = line.split(" ", 1)[0].upper()
        if verb == "EHLO":
            if mode == "no-ehlo":
                conn.send("502 5.5.1 Command not implemented\r\n")
            else:
                conn.send("250-fault.test\r\n250-8BITMIME\r\n250-STARTTLS\r\n250 HELP\r\n")
        elif verb == "HELO":
            conn.send("250 fault.test\r\n")
        elif verb == "STARTTLS" and mode == "starttls-inject":
            conn.send("220 go ahead\r\n250 injected\r\n")
        elif verb in ("MAIL", "RCPT", "RSET", "NOOP"):
            if mode == "no-ehlo":
                conn.send("250-ok\r\n250 ok\r\n")
            else:
                conn.send("250 ok\r\n")
        elif verb == "DATA":
            conn.send("354 go ahead\r\n")
            if mode == "drop-during-data":
                conn.line()
                conn.sock.shutdown(socket.SHUT_RDWR)
                return
            while True:
                data = conn.line()
                if data is None:
                    return
                if data == ".":
                    break
            if mode == "stall-after-data":
                time.sleep(3600)
                return
            conn.send("250 accepted\r\n")
        elif verb == "QUIT":
            conn.send("221 bye\r\n")
            return
        else:
            conn.send("502 5.5.2 unknown command\r\n")


def serve(sock, mode, log):
    conn = Conn(sock, log)
    try:
        if mode == "silent":
            while conn.line() is not None:
                pass
        elif mode == "close":
            pass
        elif mode == "drip":
            for c in "220 this greeting never ends " * 1000:
                conn.send(c)
                time.sleep(1)
        else:
            smtp_dialogue(conn, mode)
    except OSError:
        pass
    finally:
        try:
            sock.close()
        except OSError:
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", required=True,
                        choices=["silent", "close", "drip", "drop-during-data",
                                 "stall-after-data", "no-ehlo", "starttls-inject"])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--log")
    args = parser.parse_args()
    exit_with_parent()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(16)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    print("READY %d" % listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, args.mode, args.log), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
