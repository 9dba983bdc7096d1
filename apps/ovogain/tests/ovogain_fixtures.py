"""Base and alternate images for the ovogain tests, written directly with numpy: an SDR rendering
(8-bit sRGB PNG) and an HDR rendering of the same scene (16-bit PNG with a PQ cICP chunk, no ICC),
and the independent judges (heif-info, ImageMagick)."""

import re

import numpy as np

import lumra_test

# PQ (SMPTE ST 2084) constants.
M1, M2, C1, C2, C3 = 0.1593017578125, 78.84375, 0.8359375, 18.8515625, 18.6875
SDR_WHITE_NITS = 203.0


def scene(width, height):
    """Linear light of a smooth scene, [h, w, 3], with SDR white at 1 and highlights growing to
    4x SDR white towards the right edge."""
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    base = np.stack([0.1 + 0.9 * x / max(width - 1, 1),
                     0.1 + 0.9 * y / max(height - 1, 1),
                     0.3 + 0.4 * np.sin(x / 7.0) ** 2], axis=-1)
    boost = 1.0 + 3.0 * (x / max(width - 1, 1)) ** 2
    return base, base * boost[..., None]


def srgb_encode(linear):
    linear = np.clip(linear, 0.0, 1.0)
    return np.where(linear <= 0.0031308, linear * 12.92, 1.055 * linear ** (1 / 2.4) - 0.055)


def pq_encode(relative):
    """PQ code values 0..1 of linear light where 1 is SDR white."""
    y = np.clip(relative * SDR_WHITE_NITS / 10000.0, 0.0, 1.0) ** M1
    return ((C1 + C2 * y) / (1 + C3 * y)) ** M2


def sdr_pixels(width, height):
    sdr, _ = scene(width, height)
    return np.clip(srgb_encode(sdr) * 255 + 0.5, 0, 255).astype(np.uint8)


def hdr_pixels(width, height):
    _, hdr = scene(width, height)
    return np.clip(pq_encode(hdr) * 65535 + 0.5, 0, 65535).astype(np.uint16)


def write_png(path, pixels, chunks=()):
    height, width, channels = pixels.shape
    color_type = {1: 0, 3: 2, 4: 6}[channels]
    sixteen = pixels.dtype == np.uint16
    dtype = ">u2" if sixteen else "u1"
    rows = [pixels[r].astype(dtype).tobytes() for r in range(height)]
    with open(path, "wb") as f:
        f.write(lumra_test.png_bytes(width, height, rows, color_type, 16 if sixteen else 8, chunks))
    return path


def write_sdr_png(path, width, height, srgb_chunk=False):
    chunks = [(b"sRGB", b"\x00")] if srgb_chunk else []
    return write_png(path, sdr_pixels(width, height), chunks)


def write_hdr_png(path, width, height):
    """16-bit BT.2020 primaries with PQ transfer, said by a cICP chunk (9/16/0, full range)."""
    return write_png(path, hdr_pixels(width, height), [(b"cICP", bytes([9, 16, 0, 1]))])


def write_sdr_y4m(path, width, height):
    """The SDR rendering as an 8-bit full-range 4:4:4 Y4M stream (BT.601 matrix)."""
    rgb = sdr_pixels(width, height).astype(np.float64)
    luma = 0.299 * rgb[..., 0] + 0.587 * rgb[..., 1] + 0.114 * rgb[..., 2]
    cb = (rgb[..., 2] - luma) / 1.772 + 128
    cr = (rgb[..., 0] - luma) / 1.402 + 128
    with open(path, "wb") as f:
        f.write(b"YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C444 XCOLORRANGE=FULL\nFRAME\n" % (width, height))
        for plane in (luma, cb, cr):
            f.write(np.clip(plane + 0.5, 0, 255).astype(np.uint8).tobytes())
    return path


def heif_boxes(path):
    """heif-info's box dump of a file (our writer judged by libheif)."""
    result = lumra_test.run(["heif-info", "-d", path])
    if result.returncode != 0:
        raise RuntimeError("heif-info failed: " + result.stderr.decode(errors="replace"))
    return result.stdout.decode(errors="replace")


def heif_nclx(path):
    """(primaries, transfer, matrix) of the primary image as heif-info reports them."""
    text = lumra_test.run(["heif-info", path]).stdout.decode(errors="replace")
    values = [int(re.search(r"%s: (\d+)" % key, text).group(1))
              for key in ("colour primaries", "transfer characteristics", "matrix coefficients")]
    return tuple(values)


def identify(path):
    """ImageMagick's format, width, height and depth of a file."""
    text = lumra_test.magick("identify", "-format", "%m %w %h %z", path + "[0]").decode()
    kind, width, height, depth = text.split()
    return kind, int(width), int(height), int(depth)
