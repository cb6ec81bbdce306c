"""Stepping through the list at a fixed pace while capturing the pane, and what the captures show."""

import os
import statistics
import time

import codes
import screen as xscreen
from make_mailbox import kind_of

SAVED_PICTURES = 5


def run(display_name, pane, first, pace, duration, rate, out_dir):
    """Sends Down every PACE seconds for DURATION seconds, starting with message FIRST selected,
    and captures the pane RATE times a second. Returns the report (a dict)."""
    capture = xscreen.Screen(display_name)
    clock = time.monotonic
    keys = int(duration / pace)
    start = clock() + 0.3
    pacer = xscreen.KeyPacer(display_name, "Down", start, pace, keys, clock)
    pacer.start()
    records, saved, odd = [], [], {}
    period = 1.0 / rate
    next_at = start - 0.1
    end = start + duration + 1.0
    while True:
        now = clock()
        if now >= end:
            break
        if now < next_at:
            time.sleep(next_at - now)
        next_at += period
        if next_at < clock():
            next_at = clock() + period
        picture = pane.grab(capture)
        taken = clock()
        state = pane.read(picture)
        records.append((taken, *state))
        if len(saved) < SAVED_PICTURES and is_mismatch(state):
            saved.append((taken, state, picture.copy()))
        # The first two pictures of each kind of header that names no message, for the record.
        if state[0] != "number" and len(odd.get(state[0], [])) < 2:
            odd.setdefault(state[0], []).append((taken, picture.copy()))
    pacer.stop.set()
    pacer.join()
    capture.close()
    report = summarise(records, pacer.sent, start, first, rate)
    for i, (taken, state, picture) in enumerate(saved):
        name = f"mismatch-{i + 1}-at-{taken - start:.3f}s-header-{state[1]}.png"
        xscreen.write_png(os.path.join(out_dir, name), picture)
    for kind, pictures in odd.items():
        for taken, picture in pictures:
            name = f"header-{kind}-at-{taken - start:.3f}s.png"
            xscreen.write_png(os.path.join(out_dir, name), picture)
    return report


def is_mismatch(state):
    """A body that is not the body of the message the header names."""
    header_kind, number, body_kind, index = state
    if header_kind != "number":
        return False
    if body_kind == "colour":
        return kind_of(number) != "colour" or index != codes.COLOUR_INDEX[codes.colour(number)]
    return body_kind == "text" and kind_of(number) == "colour"


def is_blank(record):
    """A blank body, unless the header names a message whose body may well be white there (a
    short plain-text or corpus message)."""
    _taken, header_kind, number, body_kind, _index = record
    return body_kind == "blank" and not (header_kind == "number" and kind_of(number) != "colour")


def stretches(records, test, period):
    """Durations of runs of consecutive captures for which TEST holds."""
    found, begun, last = [], None, None
    for record in records:
        if test(record):
            if begun is None:
                begun = record[0]
            last = record[0]
        elif begun is not None:
            found.append(last - begun + period)
            begun = None
    if begun is not None:
        found.append(last - begun + period)
    return found


def summarise(records, sent, start, first, rate):
    period = 1.0 / rate
    mismatches = []
    for taken, header_kind, number, body_kind, index in records:
        if is_mismatch((header_kind, number, body_kind, index)):
            body = codes.nearest_number(index, number) if body_kind == "colour" else "text"
            mismatches.append({"at": round(taken - start, 3), "header": number, "body": body})
    events = 0
    for i, m in enumerate(mismatches):
        before = mismatches[i - 1] if i else None
        if not (before and before["header"] == m["header"] and before["body"] == m["body"]
                and m["at"] - before["at"] < 3 * period):
            events += 1
    latencies = []
    shown = {}
    for taken, header_kind, number, *_ in records:
        if header_kind == "number" and number not in shown:
            shown[number] = taken
    for i, sent_at in enumerate(sent):
        expected = first + i + 1
        if expected in shown and shown[expected] >= sent_at:
            latencies.append(shown[expected] - sent_at)
    blank = stretches(records, is_blank, period)
    span = records[-1][0] - records[0][0] if len(records) > 1 else 0
    count = len(records)
    last_number = next((r[2] for r in reversed(records) if r[1] == "number"), None)

    def ms(value):
        return round(value * 1000) if value is not None else None

    return {
        "captures": count,
        "capture_rate_hz": round((count - 1) / span, 1) if span else None,
        "keys_sent": len(sent),
        "last_header": last_number,
        "expected_last_header": first + len(sent),
        "mismatch_captures": len(mismatches),
        "mismatch_events": events,
        "mismatches": mismatches,
        "blank_body_captures": sum(1 for r in records if is_blank(r)),
        "blank_stretches": len(blank),
        "blank_stretch_median_ms": ms(statistics.median(blank)) if blank else None,
        "blank_stretch_worst_ms": ms(max(blank)) if blank else None,
        "header_latency_median_ms": ms(statistics.median(latencies)) if latencies else None,
        "header_latency_worst_ms": ms(max(latencies)) if latencies else None,
        "headers_seen_of_keys": f"{len(latencies)}/{len(sent)}",
        "header_unreadable_captures": sum(1 for r in records if r[1] == "unreadable"),
        "header_blank_captures": sum(1 for r in records if r[1] == "blank"),
        "black_captures": sum(1 for r in records if r[1] == "black" or r[3] == "black"),
        "other_body_captures": sum(1 for r in records if r[3] == "other"),
        "text_body_captures": sum(1 for r in records if r[3] == "text"),
    }
