"""Reads an iCalendar file with icalendar and prints its event as JSON."""
import json
import sys

import icalendar


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    calendar = icalendar.Calendar.from_ical(data)
    out = {"calendar": {k: str(calendar[k]) for k in ("PRODID", "VERSION", "METHOD")}}
    for event in calendar.walk("VEVENT"):
        fields = {}
        for key, value in event.items():
            if key in ("DTSTART", "DTEND", "DTSTAMP"):
                fields[key] = value.dt.isoformat() if key != "DTSTAMP" else "present"
            else:
                fields[key] = str(value)
        fields["alarms"] = [
            {"TRIGGER": str(a["TRIGGER"].dt), "ACTION": str(a["ACTION"]), "DESCRIPTION": str(a["DESCRIPTION"])}
            for a in event.walk("VALARM")
        ]
        out["event"] = fields
    print(json.dumps(out, ensure_ascii=True, separators=(",", ":"), sort_keys=True))


main()
