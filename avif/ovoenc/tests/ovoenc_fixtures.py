"""Input files for the ovoenc tests, written directly (numpy, struct) or with ImageMagick and
exiftool, and the independent judges of ovoenc's output (heif-info, heif-dec, exiftool, ffprobe)."""

import os
import re
import subprocess

import numpy as np

import lumra_test


def photo_like(width, height, channels=3, seed=1):
    """A smooth gradient with some fine detail, uint8 [height, width, channels]."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    base = [
        128 + 100 * np.sin(x / max(width, 1) * 3.1 + y / max(height, 1)),
        40 + 180 * (y / max(height - 1, 1)),
        200 - 150 * (x / max(width - 1, 1)),
    ]
    planes = [np.clip(p + rng.normal(0, 3, p.shape), 0, 255) for p in base[:min(channels, 3)]]
    if channels == 4:
        planes.append(np.clip(255 * (x / max(width - 1, 1)), 0, 255))
    if channels == 1:
        planes = [np.clip((base[0] + base[1]) / 2, 0, 255)]
    return np.stack(planes, axis=-1).round().astype(np.uint8)


def write_png(path, pixels, bit_depth=8, chunks=()):
    """A PNG from uint8/uint16 pixels [h, w, c] (c = 1, 2, 3 or 4), with extra chunks."""
    height, width, channels = pixels.shape
    color_type = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
    dtype = ">u2" if bit_depth == 16 else "u1"
    rows = [pixels[r].astype(dtype).tobytes() for r in range(height)]
    with open(path, "wb") as f:
        f.write(lumra_test.png_bytes(width, height, rows, color_type, bit_depth, chunks))
    return path


def write_y4m(path, width, height, frames=1, tag="C420jpeg", rate="F25:1", depth=8, extra="",
              seed=0):
    """A Y4M stream of `frames` frames of moving gradients; returns the Y planes written."""
    if tag in ("C420jpeg", "C420", "C420p10", "C420p12"):
        cw, ch = (width + 1) // 2, (height + 1) // 2
    elif tag.startswith("C422"):
        cw, ch = (width + 1) // 2, height
    elif tag.startswith("Cmono"):
        cw, ch = 0, 0
    else:
        cw, ch = width, height
    maximum = (1 << depth) - 1
    header = "YUV4MPEG2 W%d H%d %s Ip A0:0 %s%s\n" % (width, height, rate, tag, extra)
    lumas = []
    with open(path, "wb") as f:
        f.write(header.encode())
        y, x = np.mgrid[0:height, 0:width]
        for i in range(frames):
            luma = ((x * 3 + y * 2 + i * 17 + seed * 5) % 200 + 16) * maximum // 255
            lumas.append(luma)
            chroma = np.full((ch, cw), (maximum + 1) // 2)
            dtype = "<u2" if depth > 8 else "u1"
            f.write(b"FRAME\n")
            f.write(luma.astype(dtype).tobytes())
            f.write(chroma.astype(dtype).tobytes())
            f.write(chroma.astype(dtype).tobytes())
    return lumas


def y4m_bytes(*args, **kwargs):
    """The bytes of write_y4m, through a temporary file."""
    import tempfile
    with tempfile.NamedTemporaryFile(suffix=".y4m") as f:
        write_y4m(f.name, *args, **kwargs)
        with open(f.name, "rb") as stream:
            return stream.read()




icc_profile = lumra_test.icc_profile


def run_tool(*args):
    result = subprocess.run([str(a) for a in args], capture_output=True, timeout=300)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (args[0], result.stderr.decode(errors="replace")))
    return result.stdout.decode(errors="replace")


def heif_info(path):
    return run_tool("heif-info", path)


def heif_decode(path, out_png):
    """Decodes the primary image with libheif (transforms applied) into uint8/uint16 pixels."""
    run_tool("heif-dec", "--quiet", path, out_png)
    raw = lumra_test.magick(out_png, "-depth", "8", "rgba:-")
    size = lumra_test.magick("identify", "-format", "%w %h", out_png).decode().split()
    w, h = int(size[0]), int(size[1])
    return np.frombuffer(raw, np.uint8).reshape(h, w, 4)


def exif_tags(path, *tags):
    """exiftool's view of the file: {tag: value} for the tags asked (as printed with -s -s -s)."""
    args = ["exiftool", "-s", "-s"] + ["-" + t for t in tags] + [path]
    out = run_tool(*args)
    values = {}
    for line in out.splitlines():
        key, _, value = line.partition(":")
        values[key.strip()] = value.strip()
    return values


def exif_binary(path, tag):
    """The raw bytes exiftool extracts for a tag (b"" when absent)."""
    result = subprocess.run(["exiftool", "-b", "-" + tag, path], capture_output=True, timeout=60)
    return result.stdout


def sequence_track(path):
    """(timescale, [frame durations]) of an AVIF image sequence's track as ffprobe sees it (ffprobe
    also lists the still primary item as a one-frame stream: the track is the longest stream)."""
    out = run_tool("ffprobe", "-v", "error", "-show_entries",
                   "stream=index,time_base:packet=stream_index,duration", "-of", "csv=p=0", path)
    time_bases = {}
    durations = {}
    for line in out.splitlines():
        fields = line.split(",")
        if len(fields) >= 2 and "/" in fields[1]:
            time_bases[int(fields[0])] = int(fields[1].split("/")[1])
        elif len(fields) >= 2:
            durations.setdefault(int(fields[0]), []).append(int(fields[1]))
    index = max(durations, key=lambda i: len(durations[i]))
    return time_bases[index], durations[index]


def frame_count(path):
    """Frames of an AVIF image sequence as ffprobe counts them."""
    return len(sequence_track(path)[1])


def psnr(a, b):
    """PSNR in dB of two uint8 arrays of one shape."""
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return float("inf") if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def nclx(info):
    """(primaries, transfer, matrix, full range) from heif-info's colour profile lines."""
    def number(label):
        match = re.search(label + r": (\d+)", info)
        return int(match.group(1)) if match else None
    return (number("colour primaries"), number("transfer characteristics"),
            number("matrix coefficients"), number("full range flag"))
