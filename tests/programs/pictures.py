"""Pictures and their comparison for the program tests: an Image of RGB
pixels, the 16-colour palette, PNG files read and written, xwd dumps read,
pixel differences, and failures saved as PNG files for a person to look at.

Standard library only; it starts no program (winlib does that).
"""
import os
import struct
import tempfile
import time
import zlib

PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
           (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
           (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
           (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]


class Image:
    """RGB pixels, 3 bytes each, row by row."""

    def __init__(self, width, height, rgb=None):
        self.width, self.height = width, height
        self.rgb = bytearray(rgb) if rgb is not None else bytearray(width * height * 3)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])


def zoom_image(image, k):
    """The image with every pixel a k x k block, as a zoomed window shows it."""
    zoomed = Image(image.width * k, image.height * k)
    stride, zoomed_stride = image.width * 3, image.width * k * 3
    for y in range(image.height):
        row = image.rgb[y * stride:(y + 1) * stride]
        line = bytearray(zoomed_stride)
        for copy in range(k):
            for channel in range(3):
                line[copy * 3 + channel::3 * k] = row[channel::3]
        for copy in range(k):
            start = (y * k + copy) * zoomed_stride
            zoomed.rgb[start:start + zoomed_stride] = line
    return zoomed


def parse_xwd(data):
    """A ZPixmap XWD dump with 24 or 32 bits per pixel into an Image."""
    fields = struct.unpack(">25I", data[:100])
    (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
     blue_mask, _bits_rgb, _entries, ncolours) = fields[:20]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("unsupported xwd image: format %d, %d bits per pixel"
                         % (pixmap_format, bits_per_pixel))
    start = header_size + ncolours * 12
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    image = Image(width, height)
    lanes = [byte_lane(mask, step, order) for mask in (red_mask, green_mask, blue_mask)]
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        line = bytearray(width * 3)
        if None not in lanes:
            for channel, lane in enumerate(lanes):
                line[channel::3] = row[lane::step]
        else:
            for x in range(width):
                value = int.from_bytes(row[x * step:x * step + step], order)
                for channel, mask in enumerate((red_mask, green_mask, blue_mask)):
                    line[x * 3 + channel] = (value & mask) >> ((mask & -mask).bit_length() - 1)
        image.rgb[y * width * 3:(y + 1) * width * 3] = line
    return image


def byte_lane(mask, step, order):
    """Which byte of a pixel holds the channel `mask`, when it is a whole byte."""
    shift = (mask & -mask).bit_length() - 1
    if mask >> shift != 0xFF or shift % 8:
        return None
    return shift // 8 if order == "little" else step - 1 - shift // 8


def read_png(path, data=None):
    """A non-interlaced PNG as an Image: 8-bit RGB or RGBA (alpha dropped),
    or a palette image of 1, 2, 4 or 8 bits a pixel. `data` gives the file's
    bytes when they are not in a file."""
    if data is None:
        with open(path, "rb") as f:
            data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG file")
    pos, idat, header, palette = 8, bytearray(), None, None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, colour_type, _c, _f, interlace = header
    indexed = colour_type == 3 and depth in (1, 2, 4, 8) and palette
    if not indexed and (depth != 8 or colour_type not in (2, 6)) or interlace != 0:
        raise ValueError("%s: unsupported PNG (depth %d, colour type %d, interlace %d)"
                         % (path, depth, colour_type, interlace))
    channels = 1 if indexed else 3 if colour_type == 2 else 4
    raw = zlib.decompress(bytes(idat))
    stride = (width * channels * depth + 7) // 8
    bpp = max(1, channels * depth // 8)
    previous = bytearray(stride)
    image = Image(width, height)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        unfilter(kind, line, previous, bpp)
        out = y * width * 3
        if indexed:
            image.rgb[out:out + width * 3] = b"".join(
                bytes(palette[i]) for i in palette_indices(line, width, depth))
        elif channels == 3:
            image.rgb[out:out + width * 3] = line
        else:
            for x in range(width):
                image.rgb[out + x * 3:out + x * 3 + 3] = line[x * 4:x * 4 + 3]
        previous = line
    return image


def palette_indices(line, width, depth):
    """The first `width` palette indices packed in a row, leftmost in the
    high bits of each byte."""
    if depth == 8:
        return line[:width]
    per_byte, mask = 8 // depth, (1 << depth) - 1
    return [(line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & mask
            for x in range(width)]


def unfilter(kind, line, previous, bpp):
    """Undoes one of the five PNG row filters in place."""
    if kind == 0:
        return
    for i in range(len(line)):
        left = line[i - bpp] if i >= bpp else 0
        up = previous[i]
        if kind == 1:
            predictor = left
        elif kind == 2:
            predictor = up
        elif kind == 3:
            predictor = (left + up) // 2
        elif kind == 4:
            upper_left = previous[i - bpp] if i >= bpp else 0
            p = left + up - upper_left
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
            predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
        else:
            raise ValueError("bad PNG filter type %d" % kind)
        line[i] = (line[i] + predictor) & 0xFF


def write_png(image, path):
    """Saves an Image as an 8-bit RGB PNG (rows unfiltered)."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    stride = image.width * 3
    raw = b"".join(b"\0" + bytes(image.rgb[y * stride:(y + 1) * stride])
                   for y in range(image.height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def artefact_dir():
    path = os.environ.get("NUVA_ARTEFACTS", os.path.join(tempfile.gettempdir(), "nuva-artefacts"))
    os.makedirs(path, exist_ok=True)
    return path


def save_failure(image, label):
    path = os.path.join(artefact_dir(), "%s-%d.png" % (label, int(time.time() * 1000)))
    write_png(image, path)
    return path


def differences(actual, expected, region=None, limit=5):
    """Up to `limit` differing pixels as (x, y, actual, expected), within
    region (x1, y1, x2, y2 inclusive) or the whole image."""
    if (actual.width, actual.height) != (expected.width, expected.height) and region is None:
        return [("size", (actual.width, actual.height), (expected.width, expected.height))]
    x1, y1, x2, y2 = region or (0, 0, expected.width - 1, expected.height - 1)
    found = []
    for y in range(y1, y2 + 1):
        a0 = (y * actual.width) * 3
        e0 = (y * expected.width) * 3
        if actual.rgb[a0 + x1 * 3:a0 + x2 * 3 + 3] == expected.rgb[e0 + x1 * 3:e0 + x2 * 3 + 3]:
            continue
        for x in range(x1, x2 + 1):
            if actual.pixel(x, y) != expected.pixel(x, y):
                found.append((x, y, actual.pixel(x, y), expected.pixel(x, y)))
                if len(found) >= limit:
                    return found
    return found


def assert_same(actual, expected, region=None, label="screen"):
    """Fails with the first differing pixels, saving both images."""
    diff = differences(actual, expected, region)
    if diff:
        a = save_failure(actual, label + "-actual")
        e = save_failure(expected, label + "-expected")
        raise AssertionError("%s differs: %s (saved %s and %s)" % (
            label, "; ".join(describe(d) for d in diff), a, e))


def describe(diff):
    if diff[0] == "size":
        return "size %s, expected %s" % (diff[1], diff[2])
    x, y, a, e = diff
    return "(%d, %d) is %s, expected %s" % (x, y, a, e)



def matches(expected):
    """A check for winlib's wait_screen: the image is the same as `expected`."""
    return lambda image: not differences(image, expected, limit=1)


def notice_over(expected, headline, detail):
    """A check for wait_screen: `expected` (the page as nuva-shot draws it)
    with a two-line notice over the lower page window (2, 320) to (482, 383),
    which holds only light grey and black: black only from x 10, within the
    headline's scale-2 letters on the first line, and on the lines below
    reaching as far as the detail's letters, scale 2 when it fits in the
    page window, else scale 1."""
    x1, y1, x2, y2 = 2, 320, 482, 383
    outside = [(0, 0, 494, y1 - 1), (0, y2 + 1, 494, 429), (0, y1, x1 - 1, y2), (x2 + 1, y1, 494, y2)]
    scale = 2 if 12 * len(detail) <= x2 - 10 else 1
    headline_right = 10 + 12 * min(len(headline), 39) - 1
    detail_right = 10 + 6 * scale * min(len(detail), 78 // scale) - 1

    def check(image):
        if any(differences(image, expected, region=box, limit=1) for box in outside):
            return False
        ends = set()
        for y in range(y1, y2 + 1):
            right = headline_right if y < 344 else detail_right
            for x in range(x1, x2 + 1):
                p = image.pixel(x, y)
                if p == PALETTE[0]:
                    if not 10 <= x <= right:
                        return False
                    if x > right - 6 * scale:
                        ends.add(y < 344)
                elif p != PALETTE[7]:
                    return False
        return ends == {True, False}
    return check
