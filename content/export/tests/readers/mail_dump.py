"""Reads a mail file with the email package (policy default) and prints its
headers, body and any defects as JSON."""
import email
import email.policy
import json
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    out = {"headers": {}, "defects": [type(d).__name__ for d in message.defects]}
    for name in message.keys():
        header = message[name]
        out["headers"][name] = str(header)
        out["defects"] += [name + ":" + type(d).__name__ for d in header.defects]
    date = message["Date"]
    if date is not None:
        out["date"] = date.datetime.isoformat()
    for name in ("From", "To"):
        header = message[name]
        if header is not None and header.addresses:
            out["address"] = {"display_name": header.addresses[0].display_name,
                              "addr_spec": header.addresses[0].addr_spec}
    out["content_type"] = message.get_content_type()
    out["charset"] = message.get_content_charset()
    out["body"] = message.get_content()
    print(json.dumps(out, ensure_ascii=True, separators=(",", ":"), sort_keys=True))


main()
