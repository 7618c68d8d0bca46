"""Reads a CSV file with ";" between fields and prints its rows as JSON.

A file that begins with the UTF-8 byte-order mark is read as UTF-8, any
other file in the Windows-1252 code page, as spreadsheet programs read a
CSV file."""
import csv
import json
import sys

UTF8_BOM = b"\xef\xbb\xbf"


def main():
    with open(sys.argv[1], "rb") as f:
        head = f.read(len(UTF8_BOM))
    encoding = "utf-8-sig" if head == UTF8_BOM else "cp1252"
    with open(sys.argv[1], newline="", encoding=encoding) as f:
        rows = list(csv.reader(f, delimiter=";"))
    print(json.dumps(rows, ensure_ascii=True, separators=(",", ":")))


main()
