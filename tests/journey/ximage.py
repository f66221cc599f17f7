"""Screen pictures without extra packages: xwd's dump read into RGB rows, PNG written with zlib."""
import struct
import subprocess
import zlib


class Image:
    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb  # bytes, 3 per pixel, rows top to bottom

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def crop(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        rows = [self.rgb[(r * self.width + x0) * 3:(r * self.width + x1) * 3] for r in range(y0, y1)]
        return Image(max(0, x1 - x0), max(0, y1 - y0), b"".join(rows))

    def save_png(self, path):
        raw = b"".join(b"\0" + self.rgb[r * self.width * 3:(r + 1) * self.width * 3] for r in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 3)))
            f.write(chunk(b"IEND", b""))


def from_xwd(data):
    header_size, version = struct.unpack(">II", data[:8])
    if version != 7:
        raise ValueError("not an xwd dump")
    f = struct.unpack(">25I", data[:100])
    width, height = f[4], f[5]
    byte_order, bits_per_pixel, bytes_per_line = f[7], f[11], f[12]
    ncolors = f[19]
    if bits_per_pixel not in (24, 32):
        raise ValueError("xwd: %d bits per pixel" % bits_per_pixel)
    n = bits_per_pixel // 8
    offset = header_size + ncolors * 12
    pixels = data[offset:offset + bytes_per_line * height]
    out = bytearray(width * height * 3)
    # TrueColor: B G R (x) in memory when the dump is least-significant-byte first.
    for y in range(height):
        row = pixels[y * bytes_per_line:y * bytes_per_line + width * n]
        o = y * width * 3
        lead = 0 if byte_order == 0 else n - 3
        r, b = (lead + 2, lead) if byte_order == 0 else (lead, lead + 2)
        out[o:o + width * 3:3] = row[r::n]
        out[o + 1:o + width * 3:3] = row[lead + 1::n]
        out[o + 2:o + width * 3:3] = row[b::n]
    return Image(width, height, bytes(out))


def grab(display, window="root", timeout=30):
    args = ["xwd", "-silent", "-display", display]
    args += ["-root"] if window == "root" else ["-id", str(window)]
    error = ""
    for _ in range(3):
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        if done.returncode == 0:
            return from_xwd(done.stdout)
        error = done.stderr.decode(errors="replace").strip()
    raise OSError("xwd failed: %s" % error)


def from_ppm(data):
    """A binary P6 picture (pdftoppm's)."""
    parts = []
    i = 0
    while len(parts) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] not in (b"\n", b""):
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        parts.append(data[i:j])
        i = j
    i += 1
    if parts[0] != b"P6" or int(parts[3]) != 255:
        raise ValueError("not an 8-bit P6 picture")
    w, h = int(parts[1]), int(parts[2])
    return Image(w, h, data[i:i + w * h * 3])
