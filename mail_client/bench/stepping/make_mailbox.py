#!/usr/bin/env python3
"""Writes a folder of .eml files for the stepping measurement.

Message N (0 is the newest, so the list shows 0, 1, 2, ... from the top):
  N % 8 in 0..5  an HTML body whose whole background is codes.colour(N);
  N % 8 == 6     a plain-text body, long enough to fill the pane with dark text on white;
  N % 8 == 7     a message of the corpus, its bytes as they are but for its Subject and Date.
Every subject begins with codes.barcode(N). With --spanish the coloured bodies hold Spanish text,
which the extension translates (adding a banner) when it is on.
"""

import argparse
import base64
import email.utils
import os
import re
import sys
from datetime import datetime, timedelta, timezone

import codes

NEWEST = datetime(2026, 12, 14, 12, 0, 0, tzinfo=timezone.utc)
DEFAULT_CORPUS = "/work/shared/corpus"

SPANISH = (
    "Hola, vecinas y vecinos: el sábado abrimos la huerta para la última jornada de cosecha "
    "del año. Traed guantes, una cesta y ganas de charlar. A mediodía compartiremos una comida "
    "sencilla bajo los árboles, y por la tarde repartiremos las semillas que hemos guardado."
)
ENGLISH = "This message carries its number in the colour of its background."


def kind_of(number):
    rest = number % 8
    return "colour" if rest < 6 else ("text" if rest == 6 else "corpus")


def encoded_subject(text):
    """RFC 2047 encoded words of at most 75 characters, folded one a line."""
    words, chunk = [], ""
    for char in text:
        if len((chunk + char).encode("utf-8")) > 30:
            words.append(chunk)
            chunk = ""
        chunk += char
    if chunk:
        words.append(chunk)
    encoded = [
        "=?UTF-8?B?" + base64.b64encode(w.encode("utf-8")).decode("ascii") + "?=" for w in words
    ]
    return "\n ".join(encoded)


def date_of(number):
    return email.utils.format_datetime(NEWEST - timedelta(minutes=number))


def subject_of(number, kind):
    return f"{codes.barcode(number)} No. {number} ({kind})"


def coloured_html(number, spanish):
    hex_colour = codes.colour_hex(number)
    text = f"<p>Mensaje número {number}.</p><p>{SPANISH}</p>" if spanish else f"<p>{ENGLISH}</p>"
    return (
        f'<!DOCTYPE html><html style="background:{hex_colour}"><head><meta charset="utf-8">'
        f"</head><body style=\"margin:0;padding:12px 16px;background:{hex_colour};color:#000;"
        f'font-family:sans-serif">{text}</body></html>\n'
    )


def generated_message(number, kind, spanish):
    if kind == "colour":
        content_type, body = "text/html; charset=utf-8", coloured_html(number, spanish)
    else:
        content_type = "text/plain; charset=utf-8"
        body = "".join(f"This is message {number}, line {i + 1}, in plain text.\n" for i in range(80))
    head = (
        f"From: Stepping Bench <bench{number % 17}@example.org>\n"
        f"To: Reader <reader@example.org>\n"
        f"Subject: {encoded_subject(subject_of(number, kind))}\n"
        f"Date: {date_of(number)}\n"
        f"Message-ID: <stepping-{number}@example.org>\n"
        f"MIME-Version: 1.0\n"
        f"Content-Type: {content_type}\n"
        f"Content-Transfer-Encoding: 8bit\n\n"
    )
    return (head + body).encode("utf-8")


def corpus_files(corpus):
    found = []
    for root, _dirs, files in os.walk(corpus):
        found.extend(os.path.join(root, f) for f in files if f.endswith(".eml"))
    return sorted(found)


HEADER_LINE = re.compile(rb"^([!-9;-~]+):", re.MULTILINE)


def with_subject_and_date(raw, subject, date):
    """RAW with its Subject and Date replaced (or added); every other byte as it was."""
    match = re.search(rb"\r?\n\r?\n", raw)
    split = match.start() if match else len(raw)
    head, rest = raw[:split], raw[split:]
    newline = b"\r\n" if b"\r\n" in head else b"\n"
    lines = head.split(newline)
    kept, skipping = [], False
    for line in lines:
        if line[:1] in (b" ", b"\t") and skipping:
            continue
        name = line.split(b":", 1)[0].strip().lower()
        skipping = name in (b"subject", b"date") and b":" in line
        if not skipping:
            kept.append(line)
    added = [
        b"Subject: " + subject.replace("\n", newline.decode()).encode("ascii"),
        b"Date: " + date.encode("ascii"),
    ]
    if not match:
        rest = newline + newline
    return newline.join(added + kept) + rest


def write_mailbox(folder, count, spanish, corpus):
    os.makedirs(folder, exist_ok=True)
    sources = corpus_files(corpus)
    if not sources:
        sys.exit(f"make_mailbox: no .eml files under {corpus}")
    for number in range(count):
        kind = kind_of(number)
        if kind == "corpus":
            with open(sources[(number // 8) % len(sources)], "rb") as source:
                raw = source.read()
            data = with_subject_and_date(
                raw, encoded_subject(subject_of(number, kind)), date_of(number)
            )
        else:
            data = generated_message(number, kind, spanish)
        with open(os.path.join(folder, f"msg-{number:05d}.eml"), "wb") as out:
            out.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--count", type=int, default=3000)
    parser.add_argument("--spanish", action="store_true", help="Spanish text in coloured bodies")
    parser.add_argument("--corpus", default=DEFAULT_CORPUS)
    args = parser.parse_args()
    if not 1 <= args.count <= codes.MAX_NUMBER + 1:
        sys.exit(f"make_mailbox: --count must be 1..{codes.MAX_NUMBER + 1}")
    write_mailbox(args.folder, args.count, args.spanish, args.corpus)


if __name__ == "__main__":
    main()
