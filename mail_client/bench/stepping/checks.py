"""Two short checks: the pane is never black at Mail's start, and a window over Mail when a key
comes leaves nothing of itself in the pane once it has gone."""

import os
import random
import statistics
import time

import numpy as np

import classify
import codes
import pane as panes
import screen as xscreen
from session import ROOT_COLOUR

TILE = 24
BLACK_SHARE = 0.01  # of the pane's side of the window
FOREIGN = (250, 20, 130)  # the window laid over Mail: no code colour, no colour of Mail's
FOREIGN_PIXELS = 200
BACKGROUND = np.array(ROOT_COLOUR, dtype=np.int16)
# The X server shows what lay under a window that goes until the program beneath draws that part
# again: a few milliseconds. Longer than this counts as the window kept in the pane.
REDRAW_GRACE = 0.05
HOME_AFTER = 2.0


def window_box(picture):
    """The box (x0, y0, x1, y1) of what is not the bare background, or None; small things (the
    pointer) left out."""
    differs = np.abs(picture[::4, ::4].astype(np.int16) - BACKGROUND).max(axis=2) > 8
    rows = np.nonzero(differs.sum(axis=1) >= 30)[0]
    cols = np.nonzero(differs.sum(axis=0) >= 30)[0]
    if len(rows) == 0 or len(cols) == 0:
        return None
    return cols[0] * 4, rows[0] * 4, cols[-1] * 4 + 4, rows[-1] * 4 + 4


def share_of_tiles(picture, test):
    """The share of TILE × TILE squares where TEST holds for 90 % of the pixels: text, the
    barcodes and the list's black cells never fill one."""
    picture = picture[::4, ::4]  # every fourth pixel: fast enough for 50 captures a second
    tile = TILE // 4
    height, width = (picture.shape[0] // tile) * tile, (picture.shape[1] // tile) * tile
    if not height or not width:
        return 0.0
    hits = test(picture[:height, :width])
    tiles = hits.reshape(height // tile, tile, width // tile, tile).mean(axis=(1, 3))
    return float((tiles >= 0.9).mean())


class MailWindow:
    """Where Mail's window is: on X11 as the server has it (before Mail draws anything there),
    on Wayland what weston shows that is not its background (it shows a window once drawn, and
    never moves it), read from the whole screen until it shows."""

    def __init__(self, session, screen):
        self.session, self.screen, self.window = session, screen, None
        self.looked_at = set()
        self.found = None

    def box(self, screen):
        if self.session.backend == "wayland":
            if self.found is None:
                self.found = window_box(panes.grab_all(screen))
            return self.found
        if self.window is None:
            self.window = self.screen.find_by_class("tolvane-mail", self.looked_at)
            if self.window is None:
                return None
        return self.screen.box_of(self.window)


def start_check(session, mailbox, rate, timeout, out_dir, trial, open_file):
    """Captures the screen RATE times a second from Mail's start until its first body shows, and
    measures, in the right part of Mail's window (where the pane is), the squares that are black
    all over and those where the background shows through (nothing drawn there yet: on a desktop
    whose background is black, this is black too). Mail selects nothing by itself when the list
    is still empty as the window takes the keyboard: then Home is pressed, from HOME_AFTER
    seconds after the window shows, every half second. With OPEN_FILE, message 0 is given on
    Mail's command line, which shows it from the start, as a message opened from elsewhere is."""
    screen = xscreen.Screen(session.display)
    started = time.monotonic()
    session.start_mail(mailbox, [os.path.join(mailbox, "msg-00000.eml")] if open_file else [])
    records, first_body, saved, window_at, pressed, target = [], None, set(), None, 0.0, None
    last = {}  # the last capture of each kind, saved too: the first may be a window not drawn
    mail_window = MailWindow(session, screen)
    first_colour = np.array(codes.colour(0), dtype=np.int16)
    period = 1.0 / rate
    next_at = started
    while time.monotonic() - started < timeout:
        now = time.monotonic()
        if now < next_at:
            time.sleep(next_at - now)
        next_at = max(next_at + period, time.monotonic())
        box = mail_window.box(screen)
        taken = time.monotonic() - started
        black = undrawn = 0.0
        side = None
        if box:
            if window_at is None:
                window_at = taken
            # Only the pane's side of the window is read: the whole screen takes too long.
            x0, y0, x1, y1 = box
            x0 = max(0, x0 + int(0.45 * (x1 - x0)))
            y0, x1, y1 = max(0, y0), min(screen.width, x1), min(screen.height, y1)
            side = screen.grab(x0, y0, x1 - x0, y1 - y0)
            taken = time.monotonic() - started
            black = share_of_tiles(side, lambda p: p.max(axis=2) <= classify.BLACK)
            undrawn = share_of_tiles(
                side, lambda p: np.abs(p.astype(np.int16) - BACKGROUND).max(axis=2) <= 8)
            if taken - window_at > HOME_AFTER and taken - pressed > 0.5:
                target = target or keyboard_target(session, screen)
                if target:
                    screen.focus(target)
                    screen.press("Home")
                pressed = taken
        records.append((taken, black, undrawn))
        for kind, share in (("black", black), ("undrawn", undrawn)):
            if share > BLACK_SHARE:
                if kind not in saved:
                    xscreen.write_png(os.path.join(out_dir, f"start-{kind}-{trial}.png"), side)
                    saved.add(kind)
                last[kind] = side
        if side is not None and first_body is None:
            body = np.abs(side[::8, ::8].astype(np.int16) - first_colour).max(axis=2)
            if (body <= codes.TOLERANCE).sum() > 750:
                first_body = taken
        if first_body is not None and taken > first_body + 0.3:
            break
    screen.close()
    for kind, side in last.items():
        xscreen.write_png(os.path.join(out_dir, f"start-{kind}-{trial}-last.png"), side)
    span = records[-1][0] - records[0][0] if len(records) > 1 else 0

    def ms(value):
        return round(value * 1000) if value is not None else None

    report = {
        "captures": len(records),
        "capture_rate_hz": round((len(records) - 1) / span, 1) if span else None,
        "window_shows_ms": ms(window_at),
        "first_body_ms": ms(first_body),
    }
    for kind, column in (("black", 1), ("undrawn", 2)):
        times = [r[0] for r in records if r[column] > BLACK_SHARE]
        report[f"{kind}_captures"] = len(times)
        report[f"{kind}_from_ms"] = ms(times[0]) if times else None
        report[f"{kind}_until_ms"] = ms(times[-1]) if times else None
        report[f"worst_{kind}_share"] = round(max((r[column] for r in records), default=0), 3)
    return report


def keyboard_target(session, screen):
    """Mail's window (X11) or weston's, which hands keys to Mail; None before it shows."""
    wanted = "weston" if session.backend == "wayland" else "tolvane-mail"
    for window, name, wm_class in screen.top_windows():
        if any(wanted in part.lower() for part in wm_class) or wanted in name.lower():
            return window
    return None


def focus_mail(session):
    """Gives the keyboard to Mail (see keyboard_target); whether there was a window for it."""
    screen = xscreen.Screen(session.display)
    target = keyboard_target(session, screen)
    if target:
        screen.focus(target)
    screen.close()
    return target is not None


def select_first(session, number, timeout):
    """Mail selects nothing at start: gives it the keyboard and presses Home until the pane shows
    message NUMBER (the top of the list), then returns where the pane lies."""
    screen = xscreen.Screen(session.display)
    # The pointer out of the way: weston draws it into its output, over the pane.
    screen.move_pointer(screen.width - 1, screen.height - 1)
    deadline = time.monotonic() + timeout
    found = None
    while found is None and time.monotonic() < deadline:
        if focus_mail(session):
            screen.press("Home")
        found = panes.locate(screen, number, 1.0)
    screen.close()
    return found


def shows_whole(state, number):
    """Whether a capture's reading is coloured message NUMBER, header and body."""
    header_kind, shown, body_kind, index = state
    return (header_kind == "number" and shown == number and body_kind == "colour"
            and codes.COLOURS[index] == codes.colour(number))


def wait_for_message(screen, pane, number, timeout):
    """Waits until the pane shows NUMBER, header and body; returns whether it did."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if shows_whole(pane.read(pane.grab(screen)), number):
            return True
        time.sleep(0.02)
    return False


def overlay_check(session, pane, first, repeats, rate, out_dir):
    """REPEATS trials: a window laid over the pane, Down, the window gone 50–100 ms later; then
    1.5 s of captures. Each trial starts on a coloured message whose next one is coloured too."""
    from make_mailbox import kind_of

    screen = xscreen.Screen(session.display)
    keys = xscreen.Screen(session.display)
    overlay = xscreen.Overlay(screen, (pane.x + 40, pane.y, pane.width - 80, 260), FOREIGN)
    trials, current, saved = [], first, 0
    foreign_colour = np.array(FOREIGN, dtype=np.int16)
    for trial in range(repeats):
        while kind_of(current) != "colour" or kind_of(current + 1) != "colour":
            keys.press("Down")
            current += 1
            time.sleep(0.3)
        if not wait_for_message(screen, pane, current, 5):
            trials.append({"trial": trial + 1, "error": f"message {current} never showed"})
            continue
        time.sleep(0.3)
        overlay.show()
        time.sleep(0.06)
        keys.press("Down")
        current += 1
        time.sleep(random.uniform(0.05, 0.10))
        overlay.hide()
        gone = time.monotonic()
        last_foreign, kept, period = None, None, 1.0 / rate
        while time.monotonic() - gone < 1.5:
            picture = pane.grab(screen)
            taken = time.monotonic() - gone
            foreign = (np.abs(picture.astype(np.int16) - foreign_colour).max(axis=2) <= 12).sum()
            if foreign >= FOREIGN_PIXELS:
                last_foreign = taken
                if taken > REDRAW_GRACE and kept is None:
                    kept = taken
                    if saved < 3:
                        xscreen.write_png(os.path.join(
                            out_dir, f"window-kept-trial-{trial + 1}-{taken * 1000:.0f}ms.png"),
                            picture)
                        saved += 1
            time.sleep(period)
        ends_whole = shows_whole(pane.read(pane.grab(screen)), current)
        trials.append({
            "trial": trial + 1,
            "window_seen_until_ms": round(last_foreign * 1000) if last_foreign else None,
            "kept_after_grace": kept is not None,
            "ends_on_expected_message": ends_whole,
        })
    overlay.destroy()
    screen.close()
    keys.close()
    seen = [t["window_seen_until_ms"] for t in trials if t.get("window_seen_until_ms")]
    return {
        "trials": trials,
        "trials_with_window_kept": sum(1 for t in trials if t.get("kept_after_grace")),
        "window_seen_until_median_ms": statistics.median(seen) if seen else None,
        "window_seen_until_worst_ms": max(seen) if seen else None,
        "trials_ending_on_expected_message": sum(
            1 for t in trials if t.get("ends_on_expected_message")),
    }
