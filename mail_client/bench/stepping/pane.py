"""Where the message pane lies on the screen, found from a picture of it, and one capture of it."""

import time
from dataclasses import dataclass

import numpy as np

import classify
import codes

STRIP = 200  # the root is read in strips: one large request is much slower


def grab_all(screen):
    return np.concatenate(
        [screen.grab(0, y, screen.width, min(STRIP, screen.height - y))
         for y in range(0, screen.height, STRIP)]
    )


@dataclass
class Pane:
    """The rectangle read at each capture and, inside it, the header's and the body's parts."""

    x: int
    y: int
    width: int
    height: int
    header_rows: tuple  # (top, bottom) inside the capture
    body_box: tuple  # (x0, y0, x1, y1) inside the capture: the lower part of the body

    def grab(self, screen):
        return screen.grab(self.x, self.y, self.width, self.height)

    def header(self, picture):
        return picture[self.header_rows[0] : self.header_rows[1]]

    def body(self, picture):
        x0, y0, x1, y1 = self.body_box
        return picture[y0:y1, x0:x1]

    def read(self, picture):
        """(header kind, header number, body kind, body colour index)."""
        header_kind, number = classify.header_state(self.header(picture))
        body_kind, index = classify.body_state(self.body(picture))
        return header_kind, number, body_kind, index


def locate(screen, number, timeout):
    """The pane, once it shows message NUMBER (a coloured one): its body's colour gives the body's
    rectangle, the barcode above it the header's place."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        picture = grab_all(screen)
        rect = classify.find_colour_rect(picture, codes.colour(number))
        if rect:
            x0, y0, x1, y1 = rect
            # The header lies above the body, or above the extension's banner over it.
            for reach in (60, 100, 140, 180, 220):
                top = max(0, y0 - reach)
                found, band = classify.read_barcode(picture[top:y0, x0:x1])
                if found == number:
                    break
            if found == number:
                band_top = top + band[0]
                header_top = max(0, band_top - 30)
                header_bottom = top + band[1] + 4
                body_top = y0 + int(0.4 * (y1 - y0))
                return Pane(
                    x=x0, y=header_top, width=x1 - x0, height=y1 - header_top,
                    header_rows=(0, header_bottom - header_top),
                    body_box=(8, body_top - header_top, x1 - x0 - 24, y1 - 8 - header_top),
                )
        time.sleep(0.1)
    return None
