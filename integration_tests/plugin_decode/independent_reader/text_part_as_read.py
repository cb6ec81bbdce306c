#!/usr/bin/python3
"""Reads each message's text part as a mail reader that shares no code with the extension does.

Usage: text_part_as_read.py FILE...

Each FILE is a message, parsed with Python's email module (policy.default). For its first text/plain
or text/html part, one JSON line: "charset", the label as the email module reads it (null when
there is none), and "text", the part's decoded bytes read by that label, or as Windows-1252 when
Python does not know the label (what many readers fall back to).
"""

import codecs
import email
import email.policy
import json
import sys


def text_part(message):
    for part in message.walk():
        if part.get_content_type() in ("text/plain", "text/html"):
            return part
    raise ValueError("the message has no text part")


def as_read(path):
    with open(path, "rb") as handle:
        message = email.message_from_bytes(handle.read(), policy=email.policy.default)
    part = text_part(message)
    label = part.get_content_charset()
    try:
        charset = codecs.lookup(label or "us-ascii").name
    except LookupError:
        charset = "cp1252"
    text = part.get_payload(decode=True).decode(charset, errors="replace")
    return {"charset": label, "text": text}


def main(paths):
    if not paths:
        print(__doc__)
        return 2
    for path in paths:
        print(json.dumps(as_read(path)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
