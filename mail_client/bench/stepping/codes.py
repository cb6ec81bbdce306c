"""The two codes a message carries: a barcode of its number at the start of its subject, and a
background colour of its body.

The barcode is made of block characters, which every font on the machine draws the same width:
a frame (full, light, full), 14 bits of the number (full block for 1, light shade for 0, most
significant first), 2 check bits (the number of ones, modulo 4) and a closing mark (light, full).
The frame lets a reader measure the cell width from the picture itself; the check rejects a
picture that is cut, covered or blended.

The colour uses six levels per channel (0, 51, ..., 255), 51 apart, so a pixel decodes only when
every channel lies within TOLERANCE of a level. Greys (every channel within one level of the
others) are left out, so white, black and the window's own greys never decode as a number. The
colours are ordered so that two consecutive numbers differ by an odd number of levels in as many
channels as possible: an even mix of two neighbours then falls between levels and decodes as
nothing. The colour says the number modulo len(COLOURS); the header's barcode says the whole
number, and a run compares the two.
"""

FULL = "\u2588"
LIGHT = "\u2591"
DATA_BITS = 14
CHECK_BITS = 2
START = FULL + LIGHT + FULL
END = LIGHT + FULL
CELLS = len(START) + DATA_BITS + CHECK_BITS + len(END)
MAX_NUMBER = (1 << DATA_BITS) - 1

LEVELS = (0, 51, 102, 153, 204, 255)
TOLERANCE = 10


def check_bits(number):
    return bin(number).count("1") % (1 << CHECK_BITS)


def bit_cells(number):
    """The cells between the frame and the closing mark, as 0/1."""
    data = [(number >> (DATA_BITS - 1 - i)) & 1 for i in range(DATA_BITS)]
    check = check_bits(number)
    return data + [(check >> (CHECK_BITS - 1 - i)) & 1 for i in range(CHECK_BITS)]


def all_cells(number):
    return [1, 0, 1] + bit_cells(number) + [0, 1]


def barcode(number):
    if not 0 <= number <= MAX_NUMBER:
        raise ValueError(f"{number} does not fit in {DATA_BITS} bits")
    return "".join(FULL if bit else LIGHT for bit in all_cells(number))


def number_of_cells(cells):
    """The number a row of CELLS cells (0/1) carries, or None when the frame or the check fails."""
    if len(cells) != CELLS or list(cells[:3]) != [1, 0, 1] or list(cells[-2:]) != [0, 1]:
        return None
    bits = cells[3 : 3 + DATA_BITS]
    check = cells[3 + DATA_BITS : 3 + DATA_BITS + CHECK_BITS]
    number = 0
    for bit in bits:
        number = number * 2 + bit
    stored = check[0] * 2 + check[1]
    return number if stored == check_bits(number) else None


def _level_colours():
    colours = []
    for r in range(6):
        for g in range(6):
            for b in range(6):
                if max(r, g, b) - min(r, g, b) > 1:
                    colours.append((r, g, b))
    return colours


def _ordered(colours):
    """Consecutive colours differ by an odd number of levels in the most channels, then by most."""
    left = list(colours)
    order = [left.pop(0)]
    while left:
        last = order[-1]

        def score(c):
            diffs = [abs(a - b) for a, b in zip(c, last)]
            return (sum(d % 2 for d in diffs), min(diffs), sum(diffs))

        best = max(left, key=score)
        left.remove(best)
        order.append(best)
    return order


COLOURS = [tuple(LEVELS[i] for i in c) for c in _ordered(_level_colours())]
COLOUR_INDEX = {c: i for i, c in enumerate(COLOURS)}


def colour(number):
    return COLOURS[number % len(COLOURS)]


def colour_hex(number):
    return "#%02x%02x%02x" % colour(number)


def nearest_number(index, near):
    """The number with colour index INDEX closest to NEAR."""
    period = len(COLOURS)
    base = near - ((near - index) % period)
    return min((base, base + period), key=lambda n: (abs(n - near), n))
