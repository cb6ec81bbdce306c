#!/usr/bin/env python3
"""The stepping measurement of Mail's message pane. See README.md."""

import argparse
import json
import os
import sys
import time

import checks
import make_mailbox
import pane as panes
import session as sessions
import stepping

FIRST = 0  # Mail selects the newest message, number 0, at start


def mailbox_for(args):
    """The generated mailbox, made once per count and language and kept in the results folder."""
    name = f"mailbox-{args.count}-{'es' if args.extension == 'on' else 'en'}"
    folder = os.path.join(args.out, name)
    if not os.path.isdir(folder):
        make_mailbox.write_mailbox(folder + ".part", args.count, args.extension == "on",
                                   args.corpus)
        os.rename(folder + ".part", folder)
    return folder


def conditions(args):
    return (f"{args.backend}, extension {args.extension}, {args.busy} busy"
            f"{' + programs starting' if args.programs else ''}"
            f"{', message opened on the command line' if getattr(args, 'open_file', False) else ''}")


def open_session(args, focus_new=False):
    session = sessions.Session(args.display, args.backend, args.build, args.cpus, focus_new)
    session.start_display()
    if args.extension == "on":
        session.enable_extension()
    return session


def start_mail_and_locate(session, args, mailbox):
    session.start_mail(mailbox)
    pane = checks.select_first(session, FIRST, 60)
    if pane is None:
        raise SystemExit("Mail's pane never showed message 0 (see mail.log in the results)")
    time.sleep(0.5)
    return pane


def _screen(session):
    import screen

    return screen.Screen(session.display)


def command_step(args):
    mailbox = mailbox_for(args)
    session = open_session(args)
    try:
        pane = start_mail_and_locate(session, args, mailbox)
        session.start_busy(args.busy)
        if args.programs:
            session.start_programs()
        time.sleep(1.0 if args.busy or args.programs else 0.2)
        load_before = sessions.load_average()
        report = stepping.run(session.display, pane, FIRST, args.pace, args.duration, args.rate,
                              args.out_run)
        report["load_average_before"] = load_before
        report["load_average_after"] = sessions.load_average()
    finally:
        session.close(args.out_run)
    return report


def command_start(args):
    mailbox = mailbox_for(args)
    # As on a desktop, the new window gets the keyboard, and with it the list its first message.
    session = open_session(args, focus_new=True)
    trials = []
    try:
        session.start_busy(args.busy)
        if args.programs:
            session.start_programs()
        for trial in range(args.repeats):
            trials.append(checks.start_check(session, mailbox, args.rate, 30, args.out_run,
                                             trial + 1, args.open_file))
            session.stop_mail()
            time.sleep(0.5)
    finally:
        session.close(args.out_run)
    return {
        "trials": trials,
        "trials_with_black": sum(1 for t in trials if t["black_captures"]),
        "trials_with_undrawn": sum(1 for t in trials if t["undrawn_captures"]),
        "load_average_after": sessions.load_average(),
    }


def command_overlay(args):
    if args.backend == "wayland":
        raise SystemExit("the window-over check lays an X window over Mail: X11 only")
    mailbox = mailbox_for(args)
    session = open_session(args)
    try:
        pane = start_mail_and_locate(session, args, mailbox)
        session.start_busy(args.busy)
        if args.programs:
            session.start_programs()
        report = checks.overlay_check(session, pane, FIRST, args.repeats, args.rate, args.out_run)
        report["load_average_after"] = sessions.load_average()
    finally:
        session.close(args.out_run)
    return report


def command_table(args):
    rows = []
    for path in args.reports:
        with open(path) as f:
            rows.append(json.load(f))
    steps = [r for r in rows if r["command"] == "step"]
    if steps:
        print("| conditions | pace | captures (Hz) | body under another header (captures / events) "
              "| blank captures | blank stretches: n, median / worst ms | header latency median "
              "/ worst ms | header unreadable | header blank | black | load avg |")
        print("|---|---|---|---|---|---|---|---|---|---|---|")
        for r in steps:
            s = r["report"]
            print(f"| {r['conditions']} | {r['pace']} s | {s['captures']} ({s['capture_rate_hz']}) "
                  f"| {s['mismatch_captures']} / {s['mismatch_events']} "
                  f"| {s['blank_body_captures']} | {s['blank_stretches']}, "
                  f"{s['blank_stretch_median_ms']} / {s['blank_stretch_worst_ms']} "
                  f"| {s['header_latency_median_ms']} / {s['header_latency_worst_ms']} "
                  f"| {s['header_unreadable_captures']} | {s['header_blank_captures']} "
                  f"| {s['black_captures']} | {s['load_average_before']} → "
                  f"{s['load_average_after']} |")
    for r in rows:
        if r["command"] == "start":
            s = r["report"]
            print(f"\nstart check ({r['conditions']}): {s['trials_with_black']} of "
                  f"{len(s['trials'])} starts show black in the pane, "
                  f"{s['trials_with_undrawn']} the background through it;")
            for t in s["trials"]:
                print(f"  window at {t['window_shows_ms']} ms, first body at "
                      f"{t['first_body_ms']} ms; black: {t['black_captures']} captures "
                      f"({t['black_from_ms']}–{t['black_until_ms']} ms); background: "
                      f"{t['undrawn_captures']} captures ({t['undrawn_from_ms']}–"
                      f"{t['undrawn_until_ms']} ms); {t['capture_rate_hz']} Hz")
        if r["command"] == "overlay":
            s = r["report"]
            print(f"\nwindow-over check ({r['conditions']}): window kept in the pane in "
                  f"{s['trials_with_window_kept']} of {len(s['trials'])} trials; seen until "
                  f"{s['window_seen_until_median_ms']} ms (median) / "
                  f"{s['window_seen_until_worst_ms']} ms (worst) after it left; "
                  f"{s['trials_ending_on_expected_message']} end on the expected message")


def faults(command, report):
    """What a reader must never see, as sentences; none when the pane behaved."""
    found = []
    if command == "step":
        if report["mismatch_captures"]:
            found.append(f"{report['mismatch_captures']} captures of a body under another "
                         f"message's header")
        if report["header_blank_captures"]:
            found.append(f"{report['header_blank_captures']} captures of a blank header")
        if report["black_captures"]:
            found.append(f"{report['black_captures']} black captures")
    elif command == "overlay":
        lost = [t for t in report["trials"] if t.get("error")]
        if lost:
            found.append(f"{len(lost)} trials where {lost[0]['error']}")
        # One trial alone may see the X server show what lay beneath late (the window's own
        # redraw of it, slow on a busy machine); a pane that keeps the window keeps it every time.
        if 2 * report["trials_with_window_kept"] >= len(report["trials"]):
            found.append(f"another window kept in the pane in {report['trials_with_window_kept']}"
                         f" of {len(report['trials'])} trials")
    elif command == "start":
        if report["trials_with_black"]:
            found.append(f"black in the pane at {report['trials_with_black']} starts")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    sub = parser.add_subparsers(dest="command", required=True)
    for name in ("step", "start", "overlay"):
        p = sub.add_parser(name)
        p.add_argument("--backend", choices=("x11", "x11-bare", "wayland"),
                       help="x11: Xvfb with openbox; x11-bare: Xvfb alone; wayland: weston in Xvfb", default="x11")
        p.add_argument("--display", type=int, default=11, help="11 to 19 only")
        p.add_argument("--extension", choices=("off", "on"), default="off")
        p.add_argument("--busy", type=int, default=0, help="busy processes beside Mail")
        p.add_argument("--programs", action="store_true",
                       help="keep starting and ending X programs beside Mail")
        p.add_argument("--cpus", default="6,7", help="cores Mail and the load share (taskset)")
        p.add_argument("--count", type=int, default=3000, help="messages in the mailbox")
        p.add_argument("--rate", type=float, default=60, help="captures a second")
        p.add_argument("--out", default="/work/harness-results")
        p.add_argument("--name", help="name of this run's folder (default: from the options)")
        p.add_argument("--build", default=os.path.join(sessions.REPO, "build"))
        p.add_argument("--corpus", default=make_mailbox.DEFAULT_CORPUS,
                       help="folder of real .eml files for every eighth message")
        p.add_argument("--check", action="store_true",
                       help="exit with status 1 when the pane showed what a reader must never see")
        if name == "step":
            p.add_argument("--pace", type=float, default=0.4, help="seconds between keys")
            p.add_argument("--duration", type=float, default=60)
        else:
            p.add_argument("--repeats", type=int, default=12 if name == "overlay" else 5)
        if name == "start":
            p.add_argument("--open-file", action="store_true",
                           help="give message 0 on Mail's command line, so it shows at start")
    table = sub.add_parser("table", help="markdown tables of saved reports")
    table.add_argument("reports", nargs="+")
    args = parser.parse_args()
    if args.command == "table":
        command_table(args)
        return
    os.makedirs(args.out, exist_ok=True)
    pace = f"-{args.pace}s" if args.command == "step" else ""
    name = args.name or (f"{args.command}-{args.backend}-ext-{args.extension}{pace}-busy-"
                         f"{args.busy}{'-programs' if args.programs else ''}-"
                         f"{time.strftime('%H%M%S')}")
    args.out_run = os.path.join(args.out, name)
    os.makedirs(args.out_run, exist_ok=True)
    report = {"step": command_step, "start": command_start, "overlay": command_overlay}[
        args.command](args)
    result = {
        "command": args.command,
        "conditions": conditions(args),
        "pace": getattr(args, "pace", None),
        "duration": getattr(args, "duration", None),
        "cores": os.cpu_count(),
        "cpus_for_mail_and_load": args.cpus,
        "report": report,
    }
    with open(os.path.join(args.out_run, "report.json"), "w") as out:
        json.dump(result, out, indent=1)
    print(json.dumps(result, indent=1))
    print(f"report: {os.path.join(args.out_run, 'report.json')}", file=sys.stderr)
    if args.check:
        found = faults(args.command, report)
        for fault in found:
            print(f"{args.command} ({conditions(args)}): {fault}", file=sys.stderr)
        if found:
            sys.exit(1)


if __name__ == "__main__":
    main()
