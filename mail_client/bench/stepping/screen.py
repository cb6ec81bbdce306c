"""Reading pixels from the X root and sending keys with XTest."""

import struct
import threading
import zlib

import numpy as np
from Xlib import X, XK, display
from Xlib.ext import xtest


class Screen:
    """One connection to the X server; not shared between threads."""

    def __init__(self, name):
        self.display = display.Display(name)
        self.root = self.display.screen().root
        geometry = self.root.get_geometry()
        self.width, self.height = geometry.width, geometry.height

    def grab(self, x=0, y=0, width=None, height=None):
        """The pixels of a rectangle of the root as an array of rows × columns × (R, G, B)."""
        width = self.width - x if width is None else width
        height = self.height - y if height is None else height
        image = self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        pixels = np.frombuffer(image.data, dtype=np.uint8).reshape(height, width, 4)
        return pixels[:, :, 2::-1]  # BGRX → RGB

    def press(self, key_name):
        code = self.display.keysym_to_keycode(XK.string_to_keysym(key_name))
        xtest.fake_input(self.display, X.KeyPress, code)
        xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.sync()

    def move_pointer(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()

    def click(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()

    def set_root_colour(self, rgb):
        colormap = self.display.screen().default_colormap
        pixel = colormap.alloc_color(*(c * 257 for c in rgb)).pixel
        self.root.change_attributes(background_pixel=pixel)
        self.root.clear_area(0, 0, 0, 0)
        self.display.sync()

    def top_windows(self):
        """(window, name, class) of the root's mapped children and their children."""
        found = []

        def walk(window, depth):
            for child in window.query_tree().children:
                try:
                    attributes = child.get_attributes()
                    wm_class = child.get_wm_class() or ("", "")
                    name = child.get_wm_name() or ""
                except Exception:
                    continue
                if attributes.map_state == X.IsViewable:
                    found.append((child, str(name), wm_class))
                    if depth < 2:
                        walk(child, depth + 1)

        walk(self.root, 0)
        return found

    def find_by_class(self, wanted, skip):
        """A viewable top-level window whose WM_CLASS holds WANTED, through the window manager's
        client list when there is one, else the root's children; windows in SKIP (a set, added
        to) were looked at already. Few round trips, so that it can run at every capture."""
        clients = self.root.get_full_property(
            self.display.intern_atom("_NET_CLIENT_LIST"), X.AnyPropertyType)
        if clients is not None:
            windows = [self.display.create_resource_object("window", i) for i in clients.value]
        else:
            windows = self.root.query_tree().children
        for window in windows:
            if window.id in skip:
                continue
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                wm_class = window.get_wm_class()
            except Exception:
                continue
            if wm_class and wanted in wm_class:
                return window
            if wm_class:
                skip.add(window.id)
        return None

    def box_of(self, window):
        """(x0, y0, x1, y1) of WINDOW on the root."""
        geometry = window.get_geometry()
        at = window.translate_coords(self.root, 0, 0)
        return -at.x, -at.y, -at.x + geometry.width, -at.y + geometry.height

    def focus(self, window):
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.display.sync()

    def focused(self):
        return self.display.get_input_focus().focus

    def close(self):
        self.display.close()


class Overlay:
    """A plain window of one colour, laid over the screen without the window manager (so it
    takes neither the focus nor a place of the manager's choosing): "a window over Mail"."""

    def __init__(self, screen, rect, rgb):
        self.screen = screen
        colormap = screen.display.screen().default_colormap
        pixel = colormap.alloc_color(*(c * 257 for c in rgb)).pixel
        x, y, w, h = rect
        self.window = screen.root.create_window(
            x, y, w, h, 0, X.CopyFromParent, X.InputOutput, X.CopyFromParent,
            background_pixel=pixel, override_redirect=True,
        )

    def show(self):
        self.window.map()
        self.window.clear_area(0, 0, 0, 0)
        self.screen.display.sync()

    def hide(self):
        self.window.unmap()
        self.screen.display.sync()

    def destroy(self):
        self.window.destroy()
        self.screen.display.sync()


class KeyPacer(threading.Thread):
    """Sends KEY at START + i × PACE for i in 0..COUNT-1 on its own connection; records the times
    each was sent (after the server took it)."""

    def __init__(self, display_name, key, start, pace, count, clock):
        super().__init__(daemon=True)
        self.screen = Screen(display_name)
        self.key, self.start_at, self.pace, self.count, self.clock = key, start, pace, count, clock
        self.sent = []
        self.stop = threading.Event()

    def run(self):
        for i in range(self.count):
            due = self.start_at + i * self.pace
            while not self.stop.is_set():
                left = due - self.clock()
                if left <= 0:
                    break
                self.stop.wait(min(left, 0.05))
            if self.stop.is_set():
                break
            self.screen.press(self.key)
            self.sent.append(self.clock())
        self.screen.close()


def write_png(path, rgb):
    """RGB rows × columns × 3 (uint8) as a PNG, without an imaging library."""
    height, width, _ = rgb.shape
    raw = b"".join(b"\x00" + np.ascontiguousarray(rgb[row]).tobytes() for row in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))
