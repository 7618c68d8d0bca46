"""Reads a vCard file with vobject and prints its properties as JSON.

Output: a list of [name, value] pairs in file order. name is the property
name followed by its type parameters (";WORK;VOICE"); structured values
(N, ADR, ORG) are their parts joined by ";", list parts by ",".
"""
import json
import sys

import vobject


def part_text(part):
    if isinstance(part, list):
        return ",".join(part)
    return part


def value_text(line):
    value = line.value
    if line.name == "N":
        parts = [value.family, value.given, value.additional, value.prefix, value.suffix]
        return ";".join(part_text(p) for p in parts)
    if line.name == "ADR":
        parts = [value.box, value.extended, value.street, value.city, value.region, value.code, value.country]
        return ";".join(part_text(p) for p in parts)
    if isinstance(value, list):
        return ";".join(part_text(p) for p in value)
    return value


def main():
    with open(sys.argv[1], newline="", encoding="ascii") as f:
        card = vobject.readOne(f, allowQP=True)
    out = []
    for line in card.getChildren():
        name = line.name + "".join(";" + p for p in line.singletonparams)
        out.append([name, value_text(line)])
    print(json.dumps(out, ensure_ascii=True, separators=(",", ":")))


main()
