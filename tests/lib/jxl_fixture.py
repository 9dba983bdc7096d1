"""Writes JPEG XL test files with the zellfixture program and reads back the samples it fed in.

    from jxl_fixture import make_jxl
    fx = make_jxl(self.path("a.jxl"), size=(5, 3), channels=3, bits=12, alpha=True)
    fx.path                # the .jxl file
    fx.frames[0].color     # numpy array (ysize, xsize, channels) of the colour (+alpha) samples
    fx.frames[0].extra[1]  # numpy array (ysize, xsize) of extra channel 1 (alpha is channel 0)

Keyword options map onto zellfixture's command line (see `zellfixture --help`):
    size=(w, h), channels=1|3, alpha=True, premultiplied=True, bits=N, float=True, seed=N,
    pattern="random"|"gradient"|"flat:V", pixels=path, color="DESC", icc=path,
    intensity_target=N, orientation=N, distance=D, effort=N, progressive=True,
    extra=["depth", "spot:8:name", ...], animation="TPS[/DEN][:LOOPS]",
    frames=[{"name": "a", "duration": 3, "x0": 1, "y0": 1, "w": 4, "h": 4, "blend": "blend"}, ...],
    boxes=[("Exif", b"..."), ("xml ", b"...")], boxes_after=[...], container=True,
    compress_boxes=True, jpeg=path, header_only=True, args=[extra raw arguments].
An "Exif" payload given as bytes that start with a TIFF header ("II*\\0" or "MM\\0*") gets the
4-byte offset field prepended; pass exif_raw=True to store it exactly as given.
"""

import os

import lumra_test

try:
    import numpy
except ImportError:  # numpy is in the build root; the samples are then plain bytes
    numpy = None


class Frame:
    def __init__(self):
        self.color = None
        self.extra = {}


class Fixture:
    def __init__(self, path):
        self.path = path
        self.frames = []

    def read(self):
        with open(self.path, "rb") as f:
            return f.read()


def program():
    return lumra_test.program("zellfixture")


def _dtype(bits, is_float):
    if is_float:
        return "<f4"
    return "u1" if bits <= 8 else "<u2"


def _load(path, shape, dtype):
    with open(path, "rb") as f:
        data = f.read()
    if numpy is None:
        return data
    return numpy.frombuffer(data, dtype=dtype).reshape(shape)


def make_jxl(path, size=(8, 8), channels=3, alpha=False, bits=None, float=False, frames=None,
             extra=(), boxes=(), boxes_after=(), exif_raw=False, args=(), **options):
    """Runs zellfixture; raises RuntimeError when it fails. Returns a Fixture."""
    is_float = float
    if bits is None:
        bits = 32 if is_float else 8
    cmd = [program(), path, "--size", "%dx%d" % size, "--channels", str(channels),
           "--bits", str(bits)]
    if alpha:
        cmd.append("--alpha")
    if is_float:
        cmd.append("--float")
    for channel in extra:
        cmd += ["--ec", channel]
    frame_layouts = frames or [{}]
    if frames:
        for layout in frames:
            cmd += ["--frame", ",".join("%s=%s" % kv for kv in layout.items())]
    scratch = path + ".fixture"
    for n, (kind, payload, flag) in enumerate(
            [(k, p, "--box") for k, p in boxes] + [(k, p, "--box-after") for k, p in boxes_after]):
        if kind == "Exif" and not exif_raw and payload[:4] in (b"II*\0", b"MM\0*"):
            payload = b"\0\0\0\0" + payload
        box_path = "%s.box%d" % (scratch, n)
        with open(box_path, "wb") as f:
            f.write(payload)
        cmd += [flag, "%s=%s" % (kind, box_path)]
    flags = {"premultiplied", "progressive", "container", "compress_boxes", "header_only"}
    for key, value in options.items():
        option = "--" + key.replace("_", "-")
        if key in flags:
            if value:
                cmd.append(option)
        else:
            cmd += [option, str(value)]
    raw_prefix = scratch + ".raw"
    cmd += ["--raw-out", raw_prefix]
    cmd += list(args)
    result = lumra_test.run(cmd)
    if result.returncode != 0:
        raise RuntimeError("zellfixture failed: %s\n%s" % (" ".join(cmd),
                                                          result.stderr.decode(errors="replace")))
    fixture = Fixture(path)
    if options.get("jpeg") or options.get("header_only"):
        return fixture
    dtype = _dtype(bits, is_float)
    for i, layout in enumerate(frame_layouts):
        frame = Frame()
        w = int(layout.get("w", size[0]))
        h = int(layout.get("h", size[1]))
        prefix = "%s.frame%d" % (raw_prefix, i)
        frame.color = _load(prefix + ".raw", (h, w, channels + (1 if alpha else 0)), dtype)
        for k, ec in enumerate(extra):
            index = k + (1 if alpha else 0)
            parts = ec.split(":")
            ec_bits = int(parts[1]) if len(parts) > 1 and parts[1] else bits
            frame.extra[index] = _load("%s.ec%d.raw" % (prefix, index), (h, w),
                                       _dtype(ec_bits, is_float))
        fixture.frames.append(frame)
    return fixture
