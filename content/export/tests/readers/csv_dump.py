"""Reads a CSV file with ";" between fields in the Windows-1252 code page
and prints its rows as JSON."""
import csv
import json
import sys


def main():
    with open(sys.argv[1], newline="", encoding="cp1252") as f:
        rows = list(csv.reader(f, delimiter=";"))
    print(json.dumps(rows, ensure_ascii=True, separators=(",", ":")))


main()
