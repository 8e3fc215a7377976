#!/usr/bin/python3
"""Writes the reference data files of the records tests, independently of the C++ writer.

    /usr/bin/python3 tests/records/make_datafile_fixture.py   (from the repository root)

Only the standard library is used. Blowfish is not in it, so the enciphered passwords are
given below as bytes, computed once with an independent Blowfish implementation
(pycryptodomex: Blowfish.new(key, MODE_CBC, iv).encrypt(pkcs5_pad(cp932 bytes))) under the
default key text "Qw3RtY8uIoP2aSdF6gHjK9lZxC4vBn7MqW1eR5tY" and IV a7c3e91f0d2b6e48.
The tests check the same bytes against published Blowfish vectors and our own cipher.

Text is code page 932 through Python's 'cp932' codec. The file only uses characters whose
code page 932 form is unique (no NEC-selected IBM extensions, where Python's codec and the
Windows conversion choose different byte pairs).

Output: tests/data/records/access_v113.dat (the current format) and access_v112.dat (the same
data in the older format whose settings section ends before the column widths).
"""

import datetime
import os
import struct

EPOCH = datetime.datetime(1899, 12, 30)

ENCIPHERED = {
    "管理者pass": bytes.fromhex("40a95d713a26cb13648700184c6185c7"),
    "smtp-秘密!2024": bytes.fromhex("dcb3ab4c8ce9d076bcb7c7c216f1bb9a"),
    "": bytes.fromhex("5359d193a765b1b3"),
}


def day_count(y, mo, d, h=0, mi=0, s=0):
    t = datetime.datetime(y, mo, d, h, mi, s)
    delta = t - EPOCH
    return delta.days + delta.seconds / 86400.0


def u8(v):
    return struct.pack("<B", v)


def i32(v):
    return struct.pack("<i", v)


def dt(v):
    return struct.pack("<d", v)


def raw(b):
    return i32(len(b)) + b


def text(s):
    return raw(s.encode("cp932"))


def tag(version):
    return raw(("TLPT_%03d" % version).encode("ascii"))


USERS = [
    # id, name, group, card, mail 1, mail 2
    ("S0001", "山田\u3000太郎", 1, "01010312841A2B3C", "taro@example.jp", ""),
    ("S0002", "佐藤 花子～①ｻﾄｳ", 0, "", "hanako@example.jp", "mother@example.jp"),
]

GROUPS = [(1, "一年一組（火・木）")]

RECORDS = [
    # user, entry, exit, note, modified, modified at, send result, retries entry, retries exit
    ("S0001", day_count(2024, 5, 7, 8, 30), day_count(2024, 5, 7, 17, 45, 30), "", 0, 0.0, 6, 0, 0),
    ("S0002", day_count(2024, 5, 7, 9, 0), day_count(2024, 5, 7, 12, 0), "早退（通院）", 1,
     day_count(2024, 5, 8, 10, 15), 3, 1, 2),
    ("S0001", day_count(2024, 5, 8, 8, 25), 0.0, "", 0, 0.0, 2, 0, 0),
]


def users_section(version):
    out = tag(version) + i32(len(USERS))
    for uid, name, group, card, mail1, mail2 in USERS:
        out += text(uid) + text(name) + i32(group) + text(card) + raw(b"") + text(mail1) + text(mail2)
    return out


def groups_section(version):
    out = tag(version) + i32(len(GROUPS))
    for gid, name in GROUPS:
        out += i32(gid) + text(name)
    return out


def settings_section(version):
    out = tag(version)
    out += u8(1) + raw(ENCIPHERED["管理者pass"])  # administrator lock on, its password
    out += u8(1) + u8(0) + i32(0x00336699)  # logo, backdrop switch, backdrop colour
    out += u8(0)  # automatic note tags off
    out += u8(1) + u8(1) + u8(1) + i32(30) + u8(1) + u8(20)  # stored-only rounding settings
    out += u8(1)  # notice mails on
    out += text("smtp.example.jp") + i32(587) + text("office@example.jp") + text("ひまわり学習塾")
    out += u8(1) + u8(1) + text("office") + raw(ENCIPHERED["smtp-秘密!2024"])
    out += u8(0) + text("pop.example.jp") + i32(995) + u8(1) + text("office-pop") + raw(ENCIPHERED[""])
    out += text("【入退室】[NAME]さん")
    out += text("いつもお世話になっております。\r\n[NAME]さんが[TIME]に[MODE]しました。")
    out += u8(1) + i32(3)  # resending on, at most 3 times
    if version >= 113:
        for width in range(101, 115):
            out += i32(width)
    return out


def records_section(version):
    out = tag(version) + i32(len(RECORDS))
    for uid, start, finish, note, modified, modified_at, result, retry_start, retry_finish in RECORDS:
        out += text(uid) + dt(start) + dt(finish) + i32(0) + i32(0) + text(note)
        out += u8(modified) + dt(modified_at) + u8(result) + i32(retry_start) + i32(retry_finish)
    return out


def data_file(version):
    return users_section(version) + groups_section(version) + settings_section(version) + records_section(version)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = os.path.join(here, "..", "data", "records")
    os.makedirs(out_dir, exist_ok=True)
    for version in (113, 112):
        with open(os.path.join(out_dir, "access_v%d.dat" % version), "wb") as f:
            f.write(data_file(version))


if __name__ == "__main__":
    main()
