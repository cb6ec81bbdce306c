"""What a picture of the message pane shows: the header's number (from its barcode) and what the
body is (a colour and its number, text, blank, black or something else)."""

import numpy as np

import codes

DARK = 70  # the subject is drawn near black; the sender and date lines (#555) stay above this
WHITE = 245
BLACK = 20
BLOCK_HEIGHT = 14  # a full block is as tall as the line; no letter of the subject is that tall


def dark_mask(rgb):
    return (rgb.max(axis=2) < DARK)


def longest_vertical_runs(mask):
    """For each column: the length, first and last row of its longest run of True."""
    height, width = mask.shape
    best = np.zeros(width, dtype=int)
    best_end = np.zeros(width, dtype=int)
    run = np.zeros(width, dtype=int)
    for row in range(height):
        run = np.where(mask[row], run + 1, 0)
        longer = run > best
        best = np.where(longer, run, best)
        best_end = np.where(longer, row, best_end)
    return best, best_end - best + 1, best_end


def read_barcode(rgb):
    """The number a picture of the header shows, or None. Also the band (top, bottom, left)."""
    mask = dark_mask(rgb)
    length, top, bottom = longest_vertical_runs(mask)
    columns = np.nonzero(length >= BLOCK_HEIGHT)[0]
    if len(columns) == 0:
        return None, None
    x0 = int(columns[0])
    band_top, band_bottom = int(top[x0]), int(bottom[x0])
    fill = mask[band_top : band_bottom + 1].mean(axis=0)
    full = fill > 0.8
    # The frame's first two full blocks are two cells apart.
    x = x0
    while x < len(full) and full[x]:
        x += 1
    while x < len(full) and not full[x]:
        x += 1
    cell = (x - x0) / 2
    if x >= len(full) or cell < 3:
        return None, (band_top, band_bottom, x0)
    # The closing block: the run of full columns that holds the middle of the last cell.
    guess = int(x0 + (codes.CELLS - 0.5) * cell)
    if guess >= len(full):
        return None, (band_top, band_bottom, x0)
    lo = guess
    while lo < len(full) and not full[lo] and lo < guess + cell:
        lo += 1
    if lo >= len(full) or not full[lo]:
        return None, (band_top, band_bottom, x0)
    end = lo
    while end + 1 < len(full) and full[end + 1]:
        end += 1
    width = (end + 1 - x0) / codes.CELLS
    cells = []
    for i in range(codes.CELLS):
        a = int(round(x0 + (i + 0.3) * width))
        b = max(a + 1, int(round(x0 + (i + 0.7) * width)))
        value = fill[a:b].mean()
        if value > 0.75:
            cells.append(1)
        elif value < 0.6:
            cells.append(0)
        else:
            return None, (band_top, band_bottom, x0)
    return codes.number_of_cells(cells), (band_top, band_bottom, x0)


def header_state(rgb):
    """('number', n), ('blank', None) for a header with nothing drawn (one flat colour, white
    included), ('black', None) or ('unreadable', None)."""
    number, _band = read_barcode(rgb)
    if number is not None:
        return "number", number
    flat = rgb.reshape(-1, 3).astype(int)
    if (flat.max(axis=1) <= BLACK).mean() > 0.6:
        return "black", None
    spread = flat.max(axis=0) - flat.min(axis=0)
    if spread.max() <= 24 and not dark_mask(rgb).any():
        return "blank", None
    return "unreadable", None


def colour_index_of(pixels):
    """For each pixel: the index of the code colour it lies on, or -1."""
    levels = np.array(codes.LEVELS)
    nearest = np.abs(pixels[..., None].astype(int) - levels).argmin(axis=-1)
    on_level = np.abs(pixels.astype(int) - levels[nearest]).max(axis=-1) <= codes.TOLERANCE
    keys = nearest[..., 0] * 36 + nearest[..., 1] * 6 + nearest[..., 2]
    table = np.full(216, -1)
    for colour, index in codes.COLOUR_INDEX.items():
        r, g, b = (codes.LEVELS.index(c) for c in colour)
        table[r * 36 + g * 6 + b] = index
    return np.where(on_level, table[keys], -1)


def body_state(rgb):
    """('colour', index), ('text', None), ('blank', None), ('black', None) or ('other', None).
    A colour counts only when it covers most of the body and no other code colour shows."""
    pixels = rgb[::3, ::3].reshape(-1, 3)
    total = len(pixels)
    indices = colour_index_of(pixels)
    found = indices[indices >= 0]
    if len(found):
        counts = np.bincount(found, minlength=len(codes.COLOURS))
        best = int(counts.argmax())
        others = len(found) - counts[best]
        if counts[best] >= 0.6 * total and others <= 0.02 * total:
            return "colour", best
    white = (pixels.min(axis=1) >= WHITE).mean()
    if white >= 0.995:
        return "blank", None
    if (pixels.max(axis=1) <= BLACK).mean() > 0.6:
        return "black", None
    if white >= 0.7 and (pixels.max(axis=1) < 128).mean() > 0.001:
        return "text", None
    return "other", None


def find_colour_rect(rgb, colour):
    """The rectangle (x0, y0, x1, y1), ends excluded, that the body of COLOUR covers, or None."""
    mask = np.abs(rgb.astype(int) - np.array(colour)).max(axis=2) <= codes.TOLERANCE
    rows, cols = mask.sum(axis=1), mask.sum(axis=0)
    if rows.max() < 100:
        return None
    ys = np.nonzero(rows >= 0.5 * rows.max())[0]
    xs = np.nonzero(cols >= 0.5 * cols.max())[0]
    return int(xs[0]), int(ys[0]), int(xs[-1]) + 1, int(ys[-1]) + 1
