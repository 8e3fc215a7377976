#!/usr/bin/python3
# Writes the expected CSV files of csv_export_test.cpp from the fixture's values, by hand and
# encoded by the iconv program, so the files do not come from the code under test. (iconv's CP932
# writes the IBM extensions, 髙 as FB FC, as Windows does; Python's cp932 codec writes the NEC
# selection, ED/EE, instead. Python reads both.)
import os
import subprocess

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")

def q(v):
    return '"' + v.replace('"', '""') + '",'

def write(name, rows):
    with open(os.path.join(HERE, name), "wb") as f:
        for row in rows:
            text = "".join(q(v) for v in row)
            f.write(subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], input=text.encode("utf-8"),
                                   check=True, capture_output=True).stdout + b"\r\n")

WT_HEAD = ["ユーザーＩＤ", "氏名", "グループ", "入室日時", "曜日", "退室日時", "曜日", "メール１", "メール２", "備考"]
U1 = ["U1", "山田 太郎", "一組"]
U1M = ["taro@example.jp", ""]
U2 = ["U2", "髙橋 ①子", "二組, 特別"]
U2M = ["a@example.jp", "b@example.jp"]
LA = ["abc", 'Quote "Q" Name', "未設定"]
UA = ["ABC", "大文字", "一組"]
NOM = ["", ""]
ZZ = ["ZZ", "", ""]

r1 = U2 + ["2026/12/14 08:05", "(月)", "2026/12/14 17:30", "(月)"] + U2M
r2 = U1 + ["2026/12/13 09:00", "(日)", "", ""] + U1M
r3 = U2 + ["2026/12/12 10:00", "(土)", "2026/12/12 11:00", "(土)"] + U2M
r4 = LA + ["2026/12/11 07:00", "(金)", "2026/12/11 08:00", "(金)"] + NOM
r5 = UA + ["2026/12/10 07:00", "(木)", "2026/12/10 08:00", "(木)"] + NOM
r6 = LA + ["2026/12/09 07:00", "(水)", "2026/12/09 08:00", "(水)"] + NOM
r7 = U1 + ["", "", "", ""] + U1M
r8 = ZZ + ["2026/12/08 12:00", "(火)", "2026/12/08 13:00", "(火)"] + NOM

# The notes with the automatic tags on, and as stored.
tagged = {1: 'say "hi"[編集][入室送信失敗][退室送信失敗]', 2: "[打無][入室送信失敗]", 3: "[退室送信失敗]",
          4: "", 5: "", 6: "", 7: "[打無]", 8: "lost"}
plain = {1: 'say "hi"', 2: "abc", 3: "", 4: "", 5: "", 6: "", 7: "x", 8: "lost"}
rows = {1: r1, 2: r2, 3: r3, 4: r4, 5: r5, 6: r6, 7: r7, 8: r8}

listed = [1, 2, 3, 4, 5, 6, 7, 8]
# ABC, then abc (by entry), U1 (no entry first), U2 (by entry), then the user that is missing.
grouped = [5, 6, 4, 7, 2, 3, 1, 8]

write("worktime_listed_tags.csv", [WT_HEAD] + [rows[i] + [tagged[i]] for i in listed])
write("worktime_listed_plain.csv", [WT_HEAD] + [rows[i] + [plain[i]] for i in listed])
write("worktime_grouped_tags.csv", [WT_HEAD] + [rows[i] + [tagged[i]] for i in grouped])

write("users.csv", [["ユーザーＩＤ", "氏名", "グループ", "カードＩＤ", "メール１", "メール２"],
                    ["U1", "山田 太郎", "一組", "0123456789ABCDEF", "taro@example.jp", ""],
                    ["U2", "髙橋 ①子", "二組, 特別", "", "a@example.jp", "b@example.jp"],
                    ["abc", 'Quote "Q" Name', "未設定", "", "", ""],
                    ["ABC", "大文字", "一組", "", "", ""]])
