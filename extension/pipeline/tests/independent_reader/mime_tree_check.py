#!/usr/bin/env python3
"""Checks what the decode pipeline makes of hostile messages with a reader that is not ours.

Each message of the table below goes through `decode_with_fake_translation` (the real MIME
engine and language detection, a fake translation service that answers "[en] " + the text).
Python's own e-mail parser then reads the message as it arrived and the bytes that came back,
and the two must have the same MIME tree: the same content types, boundaries, number of parts,
and every part other than the translated text part byte for byte the same, headers included.
Where the table expects a translation, exactly one text part changed and it holds the fake
translation of its own text; where it expects none, the bytes came back exactly as they arrived.

Usage: mime_tree_check.py <decode_with_fake_translation> <fixtures folder>
"""

import codecs
import email
import email.policy
import re
import subprocess
import sys
from pathlib import Path

TRANSLATED = "translated"
AS_ARRIVED = "as_arrived"

# fixture, what must come back, a phrase of the text part that must be the translated one
CASES = [
    # An attachment whose fields no blank line closes is still an attachment; the text part
    # after it is the one translated, whatever language its description is in.
    ("attachment_fields_without_blank_line_es.eml", TRANSLATED, "te envío la factura"),
    ("attachment_fields_without_blank_line_en.eml", TRANSLATED, "te envío la factura"),
    # An inner boundary that begins with the outer one: "--X1" is the inner multipart's line, as
    # this reader reads it, and the text part inside it is translated.
    ("nested_boundary_prefix_es.eml", TRANSLATED, "la reserva del restaurante"),
    # A delimiter line with text after it that no multipart declares: a lenient reading sees
    # other parts than this reader does, so nothing may be rewritten.
    ("delimiter_with_trailing_text_es.eml", AS_ARRIVED, None),
    # Eight-bit bytes in a part declared us-ascii are kept (UTF-8, else Windows-1252).
    ("ascii_declared_utf8_bytes_es.eml", TRANSLATED, "sábado por la mañana"),
    ("ascii_declared_latin1_bytes_es.eml", TRANSLATED, "sábado por la mañana"),
    # Text that names no charset, names it in RFC 2231's forms or only in its HTML meta, or holds
    # a stray byte or Windows-1252 under a UTF-8 label.
    ("unlabelled_utf8_es.eml", TRANSLATED, "quería saber"),
    ("no_content_type_utf8_es.eml", TRANSLATED, "quería saber"),
    ("rfc2231_charset_es.eml", TRANSLATED, "quería saber"),
    ("rfc2231_charset_pieces_es.eml", TRANSLATED, "quería saber"),
    ("html_meta_charset_es.eml", TRANSLATED, "quería saber"),
    ("html_meta_http_equiv_es.eml", TRANSLATED, "quería saber"),
    ("utf8_stray_byte_es.eml", TRANSLATED, "quería saber si estás disponible mañana"),
    ("windows1252_labelled_utf8_es.eml", TRANSLATED, "señor García"),
    # Ordinary messages keep their trees too.
    ("newsletter_es.eml", TRANSLATED, "La biblioteca abre"),
    ("qp_latin1_es.eml", TRANSLATED, None),
    # format=flowed with delsp=yes: read as a flowed reader reads it, the translation is of the
    # joined text ("disponible"), and it shows the same to a plain reader (fixed lines).
    ("flowed_delsp_es.eml", TRANSLATED, "disponible"),
    ("english.eml", AS_ARRIVED, None),
    ("signed_es.eml", AS_ARRIVED, None),
]

MARKER = "[en] "


def parse(data):
    return email.message_from_bytes(data, policy=email.policy.compat32)


def is_attachment(part):
    disposition = part.get("Content-Disposition", "")
    return disposition.strip().lower().startswith("attachment")


# Windows-1252 as mail readers read it: the five bytes it names nothing for are C1 controls.
def _cp1252(data):
    return "".join(bytes([b]).decode("cp1252") if b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D)
                   else chr(b) for b in data)


def _utf8_else_cp1252(error):
    if not isinstance(error, UnicodeDecodeError):
        raise error
    return _cp1252(error.object[error.start:error.end]), error.end


codecs.register_error("utf8-else-cp1252", _utf8_else_cp1252)


def text_of(part):
    """The part's text as it should be read: its declared charset, except that eight-bit bytes
    under a us-ascii label, without a label, or not well-formed under a UTF-8 label are read
    sequence by sequence: every UTF-8 sequence as UTF-8, every other byte as Windows-1252."""
    payload = part.get_payload(decode=True) or b""
    charset = (part.get_content_charset() or "us-ascii").lower()
    if charset in ("us-ascii", "ascii", "utf-8", "utf8"):
        return payload.decode("utf-8", errors="utf8-else-cp1252")
    try:
        return payload.decode(charset, errors="replace")
    except LookupError:
        return payload.decode("latin-1")


def unflowed(text, delsp):
    """A format=flowed text as its readers show it (RFC 3676): quote depth, stuffing, soft
    breaks (their space dropped under delsp=yes), the signature separator never joined."""
    paragraphs = []
    open_depth = None
    for line in text.split("\n"):
        line = line[:-1] if line.endswith("\r") else line
        depth = len(line) - len(line.lstrip(">"))
        content = line[depth:]
        if content.startswith(" "):
            content = content[1:]
        soft = content != "-- " and content.endswith(" ")
        if open_depth is not None and open_depth == depth and content != "-- ":
            paragraphs[-1] = (depth, paragraphs[-1][1] + content)
        else:
            paragraphs.append((depth, content))
        if soft:
            open_depth = depth
            if delsp:
                paragraphs[-1] = (depth, paragraphs[-1][1][:-1])
        else:
            open_depth = None
    return "\n".join(">" * depth + (" " if depth else "") + content
                     for depth, content in paragraphs)


def is_flowed(part):
    return (part.get_param("format") or "").lower() == "flowed"


def flowed_reading(part):
    return unflowed(text_of(part), (part.get_param("delsp") or "").lower() == "yes")


def python_reading(data, index):
    """The text Python's e-mail package gives for leaf `index` of the message."""
    message = email.message_from_bytes(data, policy=email.policy.default)
    part = [p for p in message.walk() if not p.is_multipart()][index]
    return part.get_content()


def shape(message):
    """The tree as a list of nodes in walk order: type, boundary, child count, and for a
    multipart its header fields, preamble and epilogue (a leaf's fields are compared apart)."""
    nodes = []
    for part in message.walk():
        if part.is_multipart():
            nodes.append((part.get_content_type(), part.get_boundary(), len(part.get_payload()),
                          part.items(), part.preamble, part.epilogue))
        else:
            nodes.append((part.get_content_type(), part.get_boundary(), 0))
    return nodes


def leaves(message):
    return [part for part in message.walk() if not part.is_multipart()]


def normalised(text):
    return " ".join(text.split())


def check(name, original_bytes, output_bytes, expected, phrase):
    """The list of faults found (empty when the output is sound)."""
    faults = []
    original = parse(original_bytes)
    output = parse(output_bytes)
    if shape(original) != shape(output):
        faults.append(f"tree changed:\n  before {shape(original)}\n  after  {shape(output)}")
        return faults
    if expected == AS_ARRIVED:
        if output_bytes != original_bytes:
            faults.append("the message did not come back as it arrived")
        return faults

    changed = []
    for index, (before, after) in enumerate(zip(leaves(original), leaves(output))):
        if before.get_payload(decode=True) == after.get_payload(decode=True) and \
                before.items() == after.items():
            continue
        changed.append(index)
        if before.get_content_type() not in ("text/plain", "text/html") or is_attachment(before):
            faults.append(f"part {index} ({before.get_content_type()}, "
                          f"{before.get('Content-Disposition')}) was changed")
            continue
        # The translated part may change only its charset and transfer encoding.
        kept = ("content-type", "content-transfer-encoding")
        other_before = [(k, v) for k, v in before.items() if k.lower() not in kept]
        other_after = [(k, v) for k, v in after.items() if k.lower() not in kept]
        if other_before != other_after:
            faults.append(f"part {index}: header fields changed: {other_before} -> {other_after}")
        source = text_of(before)
        result = text_of(after)
        written = result
        if is_flowed(before):
            if not is_flowed(after):
                faults.append(f"part {index}: the flowed label was lost")
            # A plain reader must show each translated line as a flowed reader does.
            for line in result.splitlines():
                if MARKER in line and line.endswith(" "):
                    faults.append(f"part {index}: a translated line is soft-broken: {line!r}")
            source = flowed_reading(before)
            result = flowed_reading(after)
        if MARKER not in result:
            faults.append(f"part {index}: no translation in {result!r}")
        elif before.get_content_type() == "text/plain" and \
                normalised(result.replace(MARKER, "")) != normalised(source):
            faults.append(f"part {index}: the translation is not of the part's own text:\n"
                          f"  read   {normalised(source)!r}\n"
                          f"  became {normalised(result)!r}")
        # Python's own reading of the written part (its label, RFC 2231 included; an unlabelled
        # part as ASCII) gives the same text: the part carries the label its new text needs.
        if python_reading(output_bytes, index) != written:
            faults.append(f"part {index}: Python reads {python_reading(output_bytes, index)!r}, "
                          f"not {written!r}")
        if phrase is not None and phrase not in source:
            faults.append(f"part {index} was translated, not the part holding {phrase!r}")
    if len(changed) != 1:
        faults.append(f"{len(changed)} parts changed, one translated text part expected")
    return faults


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    decoder, fixtures = argv[1], Path(argv[2])
    failed = 0
    for name, expected, phrase in CASES:
        original = (fixtures / name).read_bytes()
        run = subprocess.run([decoder, str(fixtures / name)], capture_output=True, timeout=120)
        if run.returncode != 0:
            faults = [f"the decoder exited {run.returncode}: {run.stderr.decode(errors='replace')}"]
        else:
            faults = check(name, original, run.stdout, expected, phrase)
        if faults:
            failed += 1
            print(f"FAIL {name}")
            for fault in faults:
                print("  " + fault.replace("\n", "\n  "))
        else:
            print(f"ok   {name} ({expected})")
    print(f"{len(CASES) - failed} of {len(CASES)} messages read the same")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
