#!/usr/bin/python3
"""A virtual FeliCa card for the vsmartcard reader driver (vpcd) of pcscd.

The card answers the PC/SC pseudo-APDU GET DATA (FF CA 00 00 00) with its 8-byte IDm and
90 00, which is what a contactless reader's driver does for a FeliCa card. Everything else is
refused with 6D 00 (instruction not supported).

The card connects to vpcd on 127.0.0.1:PORT (--connect PORT; vpcd's DEVICENAME /dev/null:PORT)
and lies on the reader while the script runs: stopping the script takes it away. The script
prints "ready" on stdout once it is connected, and ends on SIGTERM. (vpcd's reversed mode,
where the card would listen, makes Debian 12's pcscd abort, so it is not offered.)

Run with Debian's interpreter (/usr/bin/python3); python3-virtualsmartcard and
python3-pycryptodome are needed.
"""

import argparse
import os
import signal
import socket
import struct
import sys
import tempfile
import time

VICC_DIR = "/usr/lib/python3/site-packages/virtualsmartcard"


def import_smartcard_os():
    # Debian installs pycryptodome as "Cryptodome" while virtualsmartcard imports "Crypto";
    # a private folder with a symlink named Crypto bridges the two without touching the system.
    shim = tempfile.mkdtemp(prefix="felica-card-shim-")
    try:
        import Cryptodome
        os.symlink(os.path.dirname(Cryptodome.__file__), os.path.join(shim, "Crypto"))
    except ImportError:
        pass
    sys.path.insert(0, shim)
    if os.path.isdir(VICC_DIR):
        sys.path.insert(0, VICC_DIR)
    try:
        from virtualsmartcard.VirtualSmartcard import SmartcardOS
    finally:
        try:
            os.unlink(os.path.join(shim, "Crypto"))
        except OSError:
            pass
        os.rmdir(shim)
    return SmartcardOS


SmartcardOS = import_smartcard_os()

# Contactless FeliCa card as a PC/SC 2.01 reader reports it (storage card, FeliCa standard).
FELICA_ATR = bytes.fromhex("3B8F8001804F0CA0000003061100" "3B0000000042")
GET_DATA_UID = bytes.fromhex("FFCA000000")

VPCD_CTRL_OFF = 0
VPCD_CTRL_ON = 1
VPCD_CTRL_RESET = 2
VPCD_CTRL_ATR = 4


class FelicaOS(SmartcardOS):
    def __init__(self, idm):
        self.idm = idm

    def getATR(self):
        return FELICA_ATR

    def execute(self, msg):
        if bytes(msg) == GET_DATA_UID:
            return self.idm + b"\x90\x00"
        return b"\x6d\x00"


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def serve(sock, card):
    """Answers vpcd on one connection until it closes."""
    while True:
        head = recv_exact(sock, 2)
        if head is None:
            return
        (size,) = struct.unpack("!H", head)
        msg = recv_exact(sock, size) if size else b""
        if msg is None:
            return
        if size == 1:
            ctrl = msg[0]
            if ctrl == VPCD_CTRL_OFF:
                card.powerDown()
            elif ctrl == VPCD_CTRL_ON:
                card.powerUp()
            elif ctrl == VPCD_CTRL_RESET:
                card.reset()
            elif ctrl == VPCD_CTRL_ATR:
                atr = card.getATR()
                sock.sendall(struct.pack("!H", len(atr)) + atr)
            continue
        answer = card.execute(msg)
        sock.sendall(struct.pack("!H", len(answer)) + answer)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--idm", default="012E3F00A00B0CFF", help="the card's IDm, 16 hex digits")
    parser.add_argument("--connect", type=int, metavar="PORT", required=True,
                        help="vpcd's port on 127.0.0.1")
    args = parser.parse_args()

    idm = bytes.fromhex(args.idm)
    if len(idm) != 8:
        parser.error("the IDm has 8 bytes (16 hex digits)")
    card = FelicaOS(idm)

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

    # The driver may still be starting: try for a few seconds.
    deadline = time.monotonic() + 10
    while True:
        try:
            sock = socket.create_connection(("127.0.0.1", args.connect), timeout=2)
            break
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)
    sock.settimeout(None)
    print("ready", flush=True)
    try:
        serve(sock, card)
    except OSError:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
