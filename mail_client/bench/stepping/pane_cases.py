#!/usr/bin/env python3
"""Cases of Mail's message pane on a real X11 display (Xvfb with openbox), read from the screen:

- late-under-other: message A, whose body an animation shows 3 s after its load, then (1 s later,
  before it paints) message B, a page of 3 MB (--megabytes) that paints nothing until it is all
  read, slow to come: captures of B's header over A's body, and when B shows;
- late-paint: a body an animation shows 12 s after its load: when it shows under its header;
- slow-remote: "Load Remote Content" on a body whose remote image answers 12 s after it is asked
  for: how often the image is fetched in 30 s;
- hanging-remote: "Load Remote Content" on a body whose remote image never answers, then the two
  next messages: how long each takes to show whole;
- clipboard: a text message, then the page slow to come; 1.3 s later (its header over a blank,
  when it has not come), Tab, Ctrl+A and Ctrl+C: whether the clipboard holds the text of the
  message before;
- remote-style-late: "Load Remote Content" on a body whose remote style sheet (answered at once)
  shows it 2 s after its load: captures over the next 5 s where the pane, under that message's
  header, does not show its body (a blank where the message was);
- remote-frame: "Load Remote Content" on a body that is only a frame of another origin (no
  border, the size of the page) whose page is the message's colour: when the colour shows, and
  how often the frame is fetched;
- remote-hide: "Load Remote Content" on a coloured body whose remote style sheet hides everything:
  when the pane shows what that page draws (a blank under the message's header);
- idle: Mail's processor time (its own and its engine processes', from /proc) over --idle seconds
  at rest on a text message, on a body that never paints, and on a coloured message after
  stepping on from the body that never paints.

    pane_cases.py --build BUILD [--display N] [--trials N] [--megabytes N] [--out DIR]

Prints a JSON report and writes it to OUT/pane-cases.json. The remote resources come from an HTTP
server on 127.0.0.1 in this process, which counts the requests.
"""

import argparse
import http.server
import json
import os
import socketserver
import sys
import tempfile
import threading
import time

import checks
import classify
import codes
import make_mailbox
import pane as panes
import session as sessions

LATE_STYLE = ("@keyframes late {{ from {{ visibility: hidden }} to {{ visibility: visible }} }} "
              "html, body {{ height: 100%; margin: 0 }} div {{ height: 100%; background: {colour};"
              " animation: late 0s {seconds}s both }}")


class Requests(http.server.BaseHTTPRequestHandler):
    """/late-*: a small image 12 s after the request; /never-*: no answer, the connection kept;
    /style-late-*: at once, a style sheet that shows the page's body 2 s after its load; /hide-*: at
    once, a style sheet that hides everything; /frame-N.html: a page of N's colour."""

    counts = {}
    lock = threading.Lock()

    def do_GET(self):
        with Requests.lock:
            Requests.counts[self.path] = Requests.counts.get(self.path, 0) + 1
        if self.path.startswith("/never"):
            time.sleep(600)
            return
        answers = {
            "/style-late": ("text/css", b"@keyframes late { from { visibility: hidden } to {"
                            b" visibility: visible } } div { animation: late 0s 2s both }"),
            "/hide": ("text/css", b"html { display: none }"),
        }
        for start, (kind, content) in answers.items():
            if self.path.startswith(start):
                self.answer(kind, content)
                return
        if self.path.startswith("/frame-"):
            colour = codes.colour_hex(int(self.path[len("/frame-"):].split(".")[0]))
            self.answer("text/html", f'<html style="background:{colour}"><body>frame</body>'
                        "</html>".encode())
            return
        time.sleep(12)
        gif = bytes.fromhex("47494638396101000100800000000000ffffff21f90401000000002c0000000001"
                            "0001000002024401003b")
        self.send_response(200)
        self.send_header("Content-Type", "image/gif")
        self.send_header("Content-Length", str(len(gif)))
        self.end_headers()
        self.wfile.write(gif)

    def answer(self, kind, content):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        self.wfile.write(content)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def message(number, content_type, body):
    head = (f"From: Pane Cases <cases@example.org>\nTo: Reader <reader@example.org>\n"
            f"Subject: {make_mailbox.encoded_subject(make_mailbox.subject_of(number, 'case'))}\n"
            f"Date: {make_mailbox.date_of(number)}\nMIME-Version: 1.0\n"
            f"Content-Type: {content_type}\nContent-Transfer-Encoding: 8bit\n\n")
    return (head + body).encode("utf-8")


def coloured(number, extra=""):
    colour = codes.colour_hex(number)
    return (f'<html style="background:{colour}"><body style="margin:0;padding:12px;'
            f'background:{colour}"><p>Message {number}</p>{extra}</body></html>\n')


def late(number, seconds):
    style = LATE_STYLE.format(colour=codes.colour_hex(number), seconds=seconds)
    return f"<html><head><style>{style}</style></head><body><div>late</div></body></html>\n"


def styled_late(number, port):
    """The colour of NUMBER at once; with its remote style sheet, only 2 s after the load."""
    colour = codes.colour_hex(number)
    return (f'<html><head><link rel="stylesheet" href="http://127.0.0.1:{port}/style-late-'
            f'{number}.css"><style>html, body {{ height: 100%; margin: 0 }} div {{ height: 100%;'
            f' padding: 12px; box-sizing: border-box; background: {colour} }}</style></head>'
            f"<body><div>Message {number}</div></body></html>\n")


def framed(number, port):
    """Only a frame of another origin, borderless and the size of the page, of NUMBER's colour."""
    return (f'<iframe src="http://127.0.0.1:{port}/frame-{number}.html" style="border:0;'
            'position:fixed;left:0;top:0;width:100%;height:100%"></iframe>\n')


def hidden_by_style(number, port):
    """NUMBER's colour, which its remote style sheet hides with all the rest."""
    return coloured(number).replace(
        "<body", f'<head><link rel="stylesheet" href="http://127.0.0.1:{port}/hide-{number}.css">'
        "</head><body", 1)


def big(number, megabytes):
    """A page of MEGABYTES that paints nothing until the engine has read it all: text the reader
    never sees, then the colour of NUMBER over the whole page."""
    filler = "<div hidden>" + ("<i>slow</i> " * (megabytes * 80000)) + "</div>"
    colour = codes.colour_hex(number)
    return (f"<html><body>{filler}<div style=\"position:fixed;inset:0;padding:12px;"
            f"background:{colour}\">Message {number}</div></body></html>\n")


def plan(trials, port, megabytes):
    """The mailbox, in list order from the top, and where each case's messages are."""
    html = "text/html; charset=utf-8"
    bodies = [coloured(0)]
    cases = {"pairs": [], "clip": []}
    for _ in range(trials):
        a = len(bodies)
        bodies += [late(a, 3), big(a + 1, megabytes)]
        cases["pairs"].append((a, a + 1))
    cases["late"] = len(bodies)
    bodies.append(late(len(bodies), 12))
    cases["slow"] = len(bodies)
    bodies.append(coloured(len(bodies), f'<img src="http://127.0.0.1:{port}/late-{len(bodies)}.gif">'))
    cases["hang"] = len(bodies)
    bodies.append(coloured(len(bodies), f'<img src="http://127.0.0.1:{port}/never-{len(bodies)}.gif">'))
    bodies += [coloured(len(bodies)), coloured(len(bodies) + 1)]
    for _ in range(trials):
        c = len(bodies)
        bodies += [f"Message number {c}, the text before.\n" * 20, big(c + 1, megabytes)]
        cases["clip"].append((c, c + 1))
    cases["style"] = len(bodies)
    bodies.append(styled_late(len(bodies), port))
    bodies.append(coloured(len(bodies)))
    cases["frame"] = len(bodies)
    bodies.append(framed(len(bodies), port))
    cases["hide"] = len(bodies)
    bodies.append(hidden_by_style(len(bodies), port))
    cases["rest"] = len(bodies)
    bodies += ["Message number text at rest.\n" * 20, "<html><body></body></html>\n",
               coloured(len(bodies) + 2)]
    messages = []
    for number, body in enumerate(bodies):
        kind = "text/plain; charset=utf-8" if body.startswith("Message number") else html
        messages.append(message(number, kind, body))
    return messages, cases


def key(screen, name, control=False):
    from Xlib import X, XK
    from Xlib.ext import xtest

    code = screen.display.keysym_to_keycode(XK.string_to_keysym(name))
    ctrl = screen.display.keysym_to_keycode(XK.string_to_keysym("Control_L"))
    if control:
        xtest.fake_input(screen.display, X.KeyPress, ctrl)
    xtest.fake_input(screen.display, X.KeyPress, code)
    xtest.fake_input(screen.display, X.KeyRelease, code)
    if control:
        xtest.fake_input(screen.display, X.KeyRelease, ctrl)
    screen.display.sync()


def clipboard_text(screen):
    """The CLIPBOARD's text, asked of its owner; '' when none."""
    from Xlib import X

    d = screen.display
    if d.get_selection_owner(d.intern_atom("CLIPBOARD")) == X.NONE:
        return ""
    window = screen.root.create_window(0, 0, 1, 1, 0, d.screen().root_depth)
    prop = d.intern_atom("PANE_CASES_CLIP")
    window.convert_selection(d.intern_atom("CLIPBOARD"), d.intern_atom("UTF8_STRING"), prop,
                             X.CurrentTime)
    d.flush()
    deadline = time.monotonic() + 3
    text = ""
    while time.monotonic() < deadline:
        if d.pending_events():
            event = d.next_event()
            if event.type == X.SelectionNotify:
                if event.property != X.NONE:
                    value = window.get_full_property(prop, X.AnyPropertyType)
                    text = value.value.decode("utf-8", "replace") if value else ""
                break
        else:
            time.sleep(0.01)
    window.destroy()
    return text


def read(screen, pane):
    return pane.read(pane.grab(screen))


def wait_whole(screen, pane, number, timeout):
    """Seconds until the pane shows NUMBER's header over its colour; None when it never did."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        if checks.shows_whole(read(screen, pane), number):
            return round(time.monotonic() - start, 2)
        time.sleep(0.02)
    return None


# Where "Load Remote Content" was last found, for a body that shows no colour of its own.
BUTTON = {}


def load_remote(screen, session, pane, number):
    """Presses "Load Remote Content" above the body of NUMBER (where it was last found when the
    body shows no colour), then gives the list the keys again (a click below its rows)."""
    picture = panes.grab_all(screen)
    rect = classify.find_colour_rect(picture, codes.colour(number))
    if rect:
        x0, y0, x1, y1 = rect
        BUTTON["at"] = (x1 - 50, y0 - 22)
    if "at" not in BUTTON:
        return False
    screen.click(*BUTTON["at"])
    time.sleep(0.3)
    window = checks.keyboard_target(session, screen)
    wx0, _wy0, _wx1, wy1 = screen.box_of(window)
    screen.click(wx0 + 60, wy1 - 25)
    screen.move_pointer(screen.width - 1, screen.height - 1)
    return True


def show_and_load_remote(screen, session, pane, number, blank=False):
    """Steps down to NUMBER, waits until it shows whole (its header over a blank when BLANK),
    then presses "Load Remote Content"."""
    key(screen, "Down")
    if blank:
        wait_state(screen, pane, lambda s: s[:3] == ("number", number, "blank"), 30)
    else:
        wait_whole(screen, pane, number, 30)
    time.sleep(0.5)
    load_remote(screen, session, pane, number)


def wait_state(screen, pane, test, timeout):
    """Seconds until a capture's reading passes TEST; None when none did."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        if test(read(screen, pane)):
            return round(time.monotonic() - start, 2)
        time.sleep(0.02)
    return None


def processor_seconds(pid):
    """The processor time of PID and every process beneath it (the engine's), in seconds."""
    parents, times = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(entry)] = int(fields[1])
        times[int(entry)] = int(fields[11]) + int(fields[12])
    total, ours = 0, {pid}
    for p in sorted(parents):
        q = p
        while q in parents and q not in ours and q > 1:
            q = parents[q]
        if q in ours:
            ours.add(p)
            total += times[p]
    return total / os.sysconf("SC_CLK_TCK")


def at_rest(session, seconds):
    """Mail's processor seconds over SECONDS at rest."""
    before = processor_seconds(session.mail.pid)
    time.sleep(seconds)
    return round(processor_seconds(session.mail.pid) - before, 2)


def run(args):
    server = Server(("127.0.0.1", 0), Requests)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    messages, cases = plan(args.trials, server.server_address[1], args.megabytes)
    box = tempfile.mkdtemp(prefix="pane-cases-")
    for number, raw in enumerate(messages):
        with open(os.path.join(box, f"{number:03d}.eml"), "wb") as out:
            out.write(raw)
    session = sessions.Session(args.display, "x11", args.build, args.cpus)
    report = {"load before": sessions.load_average()}
    try:
        session.start_display()
        session.start_mail(box)
        pane = checks.select_first(session, 0, 60)
        if pane is None:
            raise SystemExit("Mail's pane never showed message 0")
        import screen as xscreen

        screen = xscreen.Screen(session.display)
        time.sleep(1)

        # A late body under the header of a message slow to come.
        pairs = []
        for a, b in cases["pairs"]:
            key(screen, "Down")
            time.sleep(1.0)
            key(screen, "Down")
            start, wrong, captures, shown_at = time.monotonic(), 0, 0, None
            while time.monotonic() - start < 8 or shown_at is None and \
                    time.monotonic() - start < 60:
                state = read(screen, pane)
                header, shown, body, index = state
                captures += 1
                if header == "number" and shown == b and body == "colour" and \
                        codes.COLOURS[index] == codes.colour(a):
                    wrong += 1
                if shown_at is None and checks.shows_whole(state, b):
                    shown_at = round(time.monotonic() - start, 2)
                time.sleep(1 / 60)
            pairs.append({"captures": captures, "B header over A body": wrong,
                          "B shown after s": shown_at})
        report["late-under-other"] = pairs

        # A body that paints 12 s after its load.
        key(screen, "Down")
        report["late-paint shown after s"] = wait_whole(screen, pane, cases["late"], 30)

        # A remote image that answers 12 s after it is asked for.
        show_and_load_remote(screen, session, pane, cases["slow"])
        time.sleep(30)
        report["slow-remote fetches in 30 s"] = Requests.counts.get(f"/late-{cases['slow']}.gif", 0)

        # A remote image that never answers, then the next two messages.
        show_and_load_remote(screen, session, pane, cases["hang"])
        time.sleep(1.0)
        report["hanging-remote fetches"] = Requests.counts.get(f"/never-{cases['hang']}.gif", 0)
        after = []
        for number in (cases["hang"] + 1, cases["hang"] + 2):
            key(screen, "Down")
            after.append(wait_whole(screen, pane, number, 40))
        report["hanging-remote next messages shown after s"] = after

        # Keys while the header of a message slow to come shows over a blank.
        held = []
        for c, s in cases["clip"]:
            key(screen, "Down")
            time.sleep(1.5)
            key(screen, "Down")
            time.sleep(1.3)
            state = read(screen, pane)
            xscreen.write_png(os.path.join(args.out, f"clipboard-{c}-before.png"),
                              panes.grab_all(screen))
            key(screen, "Tab")
            key(screen, "a", control=True)
            key(screen, "c", control=True)
            time.sleep(0.5)
            text = clipboard_text(screen)
            xscreen.write_png(os.path.join(args.out, f"clipboard-{c}-after.png"),
                              panes.grab_all(screen))
            held.append({"pane": f"header {state[0]} {state[1]}, body {state[2]}",
                         "clipboard holds the message before": f"Message number {c}" in text})
            # The keys back to the list, wherever Tab left them.
            window = checks.keyboard_target(session, screen)
            wx0, _wy0, _wx1, wy1 = screen.box_of(window)
            screen.click(wx0 + 60, wy1 - 25)
            screen.move_pointer(screen.width - 1, screen.height - 1)
            wait_whole(screen, pane, s, 30)
        report["clipboard"] = held

        # A remote style sheet that shows the body 2 s late: the message as it was stays.
        number = cases["style"]
        show_and_load_remote(screen, session, pane, number)
        start, captures, missing = time.monotonic(), 0, 0
        while time.monotonic() - start < 5:
            state = read(screen, pane)
            captures += 1
            if not checks.shows_whole(state, number):
                missing += 1
            time.sleep(1 / 60)
        report["remote-style-late"] = {
            "captures": captures, "not showing the message": missing,
            "style fetches": Requests.counts.get(f"/style-late-{number}.css", 0)}

        # A body that is only a frame of another origin.
        key(screen, "Down")
        wait_whole(screen, pane, number + 1, 30)
        number = cases["frame"]
        show_and_load_remote(screen, session, pane, number, blank=True)
        report["remote-frame"] = {
            "shown after s": wait_whole(screen, pane, number, 15),
            "frame fetches": Requests.counts.get(f"/frame-{number}.html", 0)}

        # A remote style sheet that hides everything.
        number = cases["hide"]
        show_and_load_remote(screen, session, pane, number)
        report["remote-hide"] = {
            "blank under its header after s": wait_state(
                screen, pane, lambda s: s[:3] == ("number", number, "blank"), 15),
            "style fetches": Requests.counts.get(f"/hide-{number}.css", 0)}

        # Mail at rest: on a body that never paints, on a text message, after stepping on.
        number = cases["rest"]
        rest = {}
        for name, shown in (("text message", number), ("empty body", number + 1),
                            ("stepped on", number + 2)):
            key(screen, "Down")
            wait_state(screen, pane, lambda s: s[:2] == ("number", shown), 30)
            time.sleep(2)
            rest[name] = at_rest(session, args.idle)
        report[f"processor s at rest over {args.idle} s"] = rest
        screen.close()
    finally:
        report["load after"] = sessions.load_average()
        session.close(logs_to=args.out)
        server.shutdown()
    return report


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--display", type=int, default=15)
    parser.add_argument("--trials", type=int, default=3)
    parser.add_argument("--megabytes", type=int, default=3,
                        help="the size of the page slow to come")
    parser.add_argument("--cpus", default=f"0-{os.cpu_count() - 1}")
    parser.add_argument("--idle", type=int, default=20, help="seconds of each rest measured")
    parser.add_argument("--out", default=tempfile.gettempdir())
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    report = run(args)
    with open(os.path.join(args.out, "pane-cases.json"), "w") as out:
        json.dump(report, out, indent=1)
    json.dump(report, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
