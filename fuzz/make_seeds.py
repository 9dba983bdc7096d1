"""Writes the fuzz targets' seed corpora (fuzz/corpus/TARGET/) from the project's own fixture
generators: the test helpers' PNG and ICC builders, zellfixture for JPEG XL files, and our own
programs for what they convert (ovoenc for AVIF, zelldec for JPEG). Every seed is small: a few
KiB per target. Run it inside the build environment with a normal build's programs:

    ./dev exec env LUMRA_BIN=$PWD/build/bin python3 fuzz/make_seeds.py

Targets whose name is listed in OPTION_TARGETS read a trailing option byte; their seeds get one
(several values over the seeds, so the fuzzer starts from different read options)."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "lib"))

import jxl_fixture  # noqa: E402
import lumra_test  # noqa: E402

CORPUS = os.path.join(HERE, "corpus")
OPTION_TARGETS = {"avif_png_read", "avif_jpeg_read", "jxl_decode", "ovogain_values",
                  "dialogs_path_utils"}


# --- builders --------------------------------------------------------------------------------------

def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, rows, color_type, bit_depth=8, before=(), after=()):
    """A PNG with (type, data) chunks before IDAT and after it."""
    out = b"\x89PNG\r\n\x1a\n"
    out += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0))
    for kind, data in before:
        out += png_chunk(kind, data)
    out += png_chunk(b"IDAT", zlib.compress(b"".join(b"\0" + r for r in rows)))
    for kind, data in after:
        out += png_chunk(kind, data)
    return out + png_chunk(b"IEND", b"")


def apng(width, height, frames):
    """An RGBA APNG; frames are (w, h, x0, y0, dispose, blend, rgba) with the first covering the
    canvas and used as the default image."""
    out = b"\x89PNG\r\n\x1a\n"
    out += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    out += png_chunk(b"acTL", struct.pack(">II", len(frames), 0))
    seq = 0
    for n, (w, h, x0, y0, dispose, blend, rgba) in enumerate(frames):
        out += png_chunk(b"fcTL", struct.pack(">IIIIIHHBB", seq, w, h, x0, y0, 1, 10, dispose, blend))
        seq += 1
        data = zlib.compress(b"".join(b"\0" + bytes(rgba) * w for _ in range(h)))
        if n == 0:
            out += png_chunk(b"IDAT", data)
        else:
            out += png_chunk(b"fdAT", struct.pack(">I", seq) + data)
            seq += 1
    return out + png_chunk(b"IEND", b"")


def gif(width, height, colors, images, version=b"GIF89a", loops=None):
    """A GIF with a global table of 4 colours; images are (x0, y0, w, h, indices, disposal,
    transparent). The raster is written as literal codes with a clear code after every two, so
    the code width stays 3 bits (the plain way to write LZW data without a dictionary)."""
    out = version + struct.pack("<HHBBB", width, height, 0x80 | 0x01, 0, 0)
    out += b"".join(bytes(c) for c in colors)
    if loops is not None:
        out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01" + struct.pack("<H", loops) + b"\x00"
    for x0, y0, w, h, indices, disposal, transparent in images:
        flags = (disposal << 2) | (1 if transparent is not None else 0)
        out += b"\x21\xf9\x04" + struct.pack("<BHB", flags, 10, transparent or 0) + b"\x00"
        out += b"\x2c" + struct.pack("<HHHHB", x0, y0, w, h, 0)
        codes = []
        for i, index in enumerate(indices):
            if i % 2 == 0:
                codes.append(4)  # clear
            codes.append(index)
        codes.append(5)  # end of information
        bits = 0
        nbits = 0
        data = bytearray()
        for code in codes:
            bits |= code << nbits
            nbits += 3
            while nbits >= 8:
                data.append(bits & 0xFF)
                bits >>= 8
                nbits -= 8
        if nbits:
            data.append(bits & 0xFF)
        out += b"\x02"
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out += bytes([len(block)]) + block
        out += b"\x00"
    return out + b"\x3b"


def tiff_with_orientation(orientation, big_endian=False, extra_entries=0):
    """A TIFF header and one image directory holding Orientation (and filler SHORT entries)."""
    e = ">" if big_endian else "<"
    entries = [(0x0100 + i, 3, 1, 8) for i in range(extra_entries)] + [(0x0112, 3, 1, orientation)]
    out = (b"MM\0*" if big_endian else b"II*\0") + struct.pack(e + "I", 8)
    out += struct.pack(e + "H", len(entries))
    for tag, kind, count, value in entries:
        out += struct.pack(e + "HHIHH", tag, kind, count, value, 0)
    return out + struct.pack(e + "I", 0)


def jpeg_with_segments(jpeg, segments):
    """Inserts (marker, payload) segments right after SOI."""
    assert jpeg[:2] == b"\xff\xd8"
    out = jpeg[:2]
    for marker, payload in segments:
        out += bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload
    return out + jpeg[2:]


XMP = (b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/'
       b'22-rdf-syntax-ns#"><rdf:Description rdf:about=""/></rdf:RDF></x:xmpmeta>')


def xmp_with_extension(guid):
    return XMP.replace(b'rdf:about=""', b'rdf:about="" xmlns:xmpNote="http://ns.adobe.com/xmp/note/" '
                       b'xmpNote:HasExtendedXMP="' + guid + b'"')


def raw_profile(name, payload):
    """ImageMagick's raw-profile text: a name line, the length, then hexadecimal lines."""
    hexed = payload.hex()
    lines = "\n".join(hexed[i:i + 72] for i in range(0, len(hexed), 72))
    return ("\n%s\n%8d\n%s\n" % (name, len(payload), lines)).encode()


# --- the corpora -----------------------------------------------------------------------------------

class Corpus:
    def __init__(self, scratch):
        self.scratch = scratch
        self.counts = {}

    def add(self, target, name, data, option=None):
        folder = os.path.join(CORPUS, target)
        os.makedirs(folder, exist_ok=True)
        if target in OPTION_TARGETS:
            data += bytes([option if option is not None else 0])
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        self.counts[target] = self.counts.get(target, 0) + len(data)

    def tmp(self, name):
        return os.path.join(self.scratch, name)

    def run(self, *args):
        result = lumra_test.run(list(args))
        if result.returncode != 0:
            raise RuntimeError("%s failed:\n%s" % (" ".join(args), result.stderr.decode(errors="replace")))

    def read(self, name):
        with open(self.tmp(name), "rb") as f:
            return f.read()


def gradient_rows(width, height, channels, depth=8):
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            for c in range(channels):
                v = (x * 37 + y * 53 + c * 91) % 256
                row += bytes([v]) if depth == 8 else struct.pack(">H", v * 257)
        rows.append(bytes(row))
    return rows


def png_seeds(c):
    icc = lumra_test.icc_profile()
    exif = tiff_with_orientation(6)
    seeds = {
        "gray8": png(4, 4, gradient_rows(4, 4, 1), 0),
        "rgb8_iccp": png(4, 4, gradient_rows(4, 4, 3), 2,
                         before=[(b"iCCP", b"lumra\0\0" + zlib.compress(icc))]),
        "rgba16_cicp": png(3, 3, gradient_rows(3, 3, 4, 16), 6, 16,
                           before=[(b"cICP", bytes([9, 16, 0, 1]))]),
        "gray_alpha8_srgb": png(3, 2, gradient_rows(3, 2, 2), 4, before=[(b"sRGB", b"\0")]),
        "rgb8_gama_chrm": png(4, 2, gradient_rows(4, 2, 3), 2,
                              before=[(b"gAMA", struct.pack(">I", 45455)),
                                      (b"cHRM", struct.pack(">8I", 31270, 32900, 64000, 33000,
                                                            30000, 60000, 15000, 6000))]),
        "palette_trns": png(4, 2, [bytes([0, 1, 2, 3])] * 2, 3,
                            before=[(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9])),
                                    (b"tRNS", bytes([0, 128]))]),
        "rgb8_exif_xmp": png(2, 2, gradient_rows(2, 2, 3), 2,
                             before=[(b"eXIf", exif),
                                     (b"iTXt", b"XML:com.adobe.xmp\0\0\0\0\0" + XMP)]),
        "rgb8_raw_profiles": png(2, 2, gradient_rows(2, 2, 3), 2,
                                 after=[(b"zTXt", b"Raw profile type exif\0\0" +
                                         zlib.compress(raw_profile("exif", b"Exif\0\0" + exif))),
                                        (b"tEXt", b"Raw profile type xmp\0" +
                                         raw_profile("xmp", XMP))]),
    }
    for n, (name, data) in enumerate(sorted(seeds.items())):
        # Options: automatic, 4:2:0 at depth 10, 4:4:4 YCgCo-Re, ignore metadata, limited range.
        c.add("avif_png_read", name, data, option=[0x00, 0x0B, 0x21, 0x40, 0x80, 0x04][n % 6])
        c.add("jxl_dec_apng", name, data)
    c.add("jxl_dec_apng", "apng_two_frames",
          apng(4, 4, [(4, 4, 0, 0, 0, 0, (255, 0, 0, 255)), (2, 2, 1, 1, 1, 1, (0, 0, 255, 128))]))
    c.add("jxl_dec_apng", "apng_dispose_previous",
          apng(3, 3, [(3, 3, 0, 0, 2, 0, (0, 255, 0, 255)), (1, 1, 2, 2, 0, 1, (9, 9, 9, 9))]))
    return seeds


def jpeg_seeds(c):
    base = {}
    for name, channels in (("rgb", 3), ("gray", 1)):
        jxl_fixture.make_jxl(c.tmp(name + ".jxl"), size=(16, 8), channels=channels,
                             pattern="gradient", distance=0)
        c.run(lumra_test.program("zelldec"), c.tmp(name + ".jxl"), c.tmp(name + ".jpg"))
        base[name] = c.read(name + ".jpg")
    icc = lumra_test.icc_profile()
    half = len(icc) // 2
    guid = b"0123456789ABCDEF0123456789ABCDEF"
    extended = b"<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"
    seeds = {
        "rgb": base["rgb"],
        "gray": base["gray"],
        "rgb_icc_two_chunks": jpeg_with_segments(base["rgb"], [
            (0xE2, b"ICC_PROFILE\0\x01\x02" + icc[:half]),
            (0xE2, b"ICC_PROFILE\0\x02\x02" + icc[half:])]),
        "rgb_exif": jpeg_with_segments(base["rgb"], [(0xE1, b"Exif\0\0" + tiff_with_orientation(8))]),
        "rgb_xmp_extended": jpeg_with_segments(base["rgb"], [
            (0xE1, b"http://ns.adobe.com/xap/1.0/\0" + xmp_with_extension(guid)),
            (0xE1, b"http://ns.adobe.com/xmp/extension/\0" + guid +
             struct.pack(">II", len(extended), 0) + extended)]),
    }
    for n, (name, data) in enumerate(sorted(seeds.items())):
        c.add("avif_jpeg_read", name, data, option=[0x00, 0x03, 0x0C, 0x44, 0x21][n % 5])
        c.add("jxl_dec_jpg", name, data)
    return seeds


def y4m_seeds(c):
    def y4m(header, planes_per_frame, frames=1):
        out = b"YUV4MPEG2 " + header + b"\n"
        for f in range(frames):
            out += b"FRAME\n" + bytes((i * 7 + f) % 256 for i in range(planes_per_frame))
        return out
    seeds = {
        "c420jpeg_two_frames": y4m(b"W4 H4 F25:1 Ip A1:1 C420jpeg XYSCSS=420JPEG", 16 + 4 + 4, 2),
        "c444p10_limited": y4m(b"W2 H2 F30000:1001 C444p10 XCOLORRANGE=LIMITED", 2 * 3 * 4),
        "cmono": y4m(b"W3 H2 Cmono", 6),
        "c422p12": y4m(b"W4 H2 C422p12 XCOLORRANGE=FULL", 2 * (8 + 4 + 4)),
        "c444alpha": y4m(b"W2 H2 C444alpha", 4 * 4),
        "c420_no_colorspace": y4m(b"W2 H2", 4 + 1 + 1),
    }
    for name, data in seeds.items():
        c.add("avif_y4m_read", name, data)
    return seeds


def avif_seeds(c, pngs, y4ms):
    for name in ("rgb8_iccp", "rgba16_cicp", "rgb8_exif_xmp"):
        with open(c.tmp(name + ".png"), "wb") as f:
            f.write(pngs[name])
        c.run(lumra_test.program("ovoenc"), "-s", "10", c.tmp(name + ".png"), c.tmp(name + ".avif"))
        c.add("ovodec_info", name, c.read(name + ".avif"))
    with open(c.tmp("seq.y4m"), "wb") as f:
        f.write(y4ms["c420jpeg_two_frames"])
    c.run(lumra_test.program("ovoenc"), "-s", "10", c.tmp("seq.y4m"), c.tmp("seq.avif"))
    c.add("ovodec_info", "sequence_two_frames", c.read("seq.avif"))


def file_format_seeds(c, pngs, jpegs, y4ms):
    c.add("avif_file_format", "png", pngs["gray8"][:16])
    c.add("avif_file_format", "jpeg", jpegs["rgb"][:16])
    c.add("avif_file_format", "y4m", y4ms["cmono"][:16])
    c.add("avif_file_format", "avif", b"\0\0\0\x1cftypavif\0\0\0\0avifmif1miaf")


def gif_seeds(c):
    colors = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
    c.add("jxl_dec_gif", "still", gif(4, 2, colors, [(0, 0, 4, 2, [0, 1, 2, 3, 3, 2, 1, 0], 0, None)]))
    c.add("jxl_dec_gif", "gif87a_still",
          gif(2, 2, colors, [(0, 0, 2, 2, [1, 1, 2, 2], 0, None)], version=b"GIF87a"))
    c.add("jxl_dec_gif", "animation_dispositions", gif(4, 4, colors, [
        (0, 0, 4, 4, [0] * 16, 1, None),
        (1, 1, 2, 2, [1, 3, 3, 1], 2, 3),
        (0, 2, 4, 2, [2] * 8, 3, None)], loops=0))


def pnm_seeds(c):
    def pixels(n):
        return bytes((i * 29) % 256 for i in range(n))
    seeds = {
        "p5_8bit": b"P5\n4 2\n255\n" + pixels(8),
        "p6_16bit": b"P6\n# a comment\n2 2\n1023\n" + bytes(x % 4 for x in pixels(24)),
        "p7_rgb_alpha": b"P7\nWIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" + pixels(16),
        "p7_gray_extra": (b"P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE GRAYSCALE\n"
                          b"TUPLTYPE Alpha\nTUPLTYPE Depth\nENDHDR\n" + pixels(6)),
        "pf_big_endian": b"PF\n2 1\n1.0\n" + struct.pack(">6f", 0, 0.25, 0.5, 0.75, 1, 0.125),
        "pf_gray_little_endian": b"Pf\n2 2\n-1.0\n" + struct.pack("<4f", 0, 0.25, 0.5, 1),
    }
    for name, data in seeds.items():
        c.add("jxl_dec_pnm", name, data)
    for name in ("p5_8bit", "p6_16bit"):
        c.add("jxl_pnm_chunked", name, seeds[name])
    c.add("jxl_pnm_chunked", "p7_rgb", b"P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n" + pixels(6))


def pgx_seeds(c):
    c.add("jxl_dec_pgx", "ml_8bit", b"PG ML + 8 4 2\n" + bytes(range(8)))
    c.add("jxl_dec_pgx", "lm_12bit", b"PG LM + 12 2 2\n" + struct.pack("<4H", 0, 1000, 2000, 4095))
    c.add("jxl_dec_pgx", "ml_16bit", b"PG ML + 16 1 2\n" + struct.pack(">2H", 7, 65535))


def jxl_seeds(c):
    exif = b"\0\0\0\0" + tiff_with_orientation(3)
    files = {
        "rgb8": dict(size=(8, 8), pattern="gradient"),
        "gray16_lossy": dict(size=(8, 4), channels=1, bits=16, distance=1.0),
        "rgba_premultiplied": dict(size=(4, 4), alpha=True, premultiplied=True),
        "float_rgb": dict(size=(4, 2), float=True),
        "animation_layers": dict(size=(6, 6), animation="10", alpha=True,
                                 frames=[{"duration": 1}, {"duration": 2, "x0": 1, "y0": 1, "w": 3,
                                                           "h": 3, "blend": "blend"}]),
        "boxes_container": dict(size=(4, 4), container=True, compress_boxes=True,
                                boxes=[("Exif", exif), ("xml ", XMP)], boxes_after=[("jumb", b"j" * 16)],
                                exif_raw=True),
        "extra_channels": dict(size=(4, 4), extra=["depth", "spot:8:ink"]),
        "orientation_6": dict(size=(4, 2), orientation=6),
    }
    for n, (name, kwargs) in enumerate(sorted(files.items())):
        path = c.tmp(name + ".jxl")
        jxl_fixture.make_jxl(path, **kwargs)
        data = c.read(name + ".jxl")
        c.add("jxl_decode", name, data, option=[0x00, 0x19, 0x2A, 0x05, 0x80, 0x31, 0x48][n % 7])
        c.add("zellinfo_report", name, data)
        if name in ("boxes_container", "rgb8"):
            c.add("jxl_box_collector", name, data)
    # A transcoded JPEG, which decodes back to the JPEG file.
    with open(c.tmp("t.jpg"), "wb") as f:
        f.write(jpeg_with_segments(c.read("rgb.jpg"), [(0xE1, b"Exif\0\0" + tiff_with_orientation(1))]))
    jxl_fixture.make_jxl(c.tmp("jpeg.jxl"), jpeg=c.tmp("t.jpg"))
    c.add("jxl_decode", "jpeg_reconstruction", c.read("jpeg.jxl"), option=0)
    c.add("zellinfo_report", "jpeg_reconstruction", c.read("jpeg.jxl"))
    c.add("jxl_box_collector", "jpeg_reconstruction", c.read("jpeg.jxl"))


def text_seeds(c):
    for n, text in enumerate(["sRGB", "RGB_D65_SRG_Rel_SRG", "Gra_D50_Rel_Lin", "RGB_D65_202_Rel_PeQ",
                              "RGB_DCI_DCI_Per_DCI", "XYB_Per", "RGB_0.3127;0.329_Ado_Abs_g0.45455",
                              "RGB_D65_0.64;0.33;0.3;0.6;0.15;0.06_Sat_709", "Rec2100HLG", "DisplayP3"]):
        c.add("jxl_color_description", "d%02d" % n, text.encode())
    c.add("jxl_exif_orientation", "le_orientation_6", tiff_with_orientation(6))
    c.add("jxl_exif_orientation", "be_orientation_8_after_others", tiff_with_orientation(8, True, 3))
    c.add("jxl_exif_orientation", "le_no_orientation", tiff_with_orientation(1)[:-12] + bytes(4))


def cmdline_seeds(c):
    def argv(*words):
        return b"\0".join(w.encode() for w in words)
    ovoenc = [
        ("still", ["-s", "10", "-q", "80", "in.png", "out.avif"]),
        ("lossless_yuv", ["--lossless", "-y", "444", "--depth", "10", "in.png", "-o", "out.avif"]),
        ("grid_and_metadata", ["--grid", "2x1", "--exif", "e.bin", "--xmp", "x.xml", "--irot", "1",
                               "--imir", "0", "--clap", "4,4,1,1,0,1,0,1", "a.png", "b.png", "out.avif"]),
        ("sequence_timing", ["--fps", "30", "--timescale", "60", "--duration", "2", "--keyframe", "4",
                             "--repetition-count", "infinite", "a.y4m", "b.y4m", "out.avif"]),
        ("updatable_qualities", ["--qcolor", "50", "--qalpha", "90", "a.png", "--qcolor:u", "70", "b.png",
                                 "--layered", "out.avif"]),
        ("cicp_range_speed", ["--cicp", "1/13/6", "-r", "l", "--speed", "6", "--jobs", "all",
                              "--target-size", "1000", "in.jpg", "out.avif"]),
        ("help", ["--help"]),
    ]
    for name, words in ovoenc:
        c.add("ovoenc_cmdline", name, argv(*words))
    zellenc = [
        ("basic", ["in.png", "out.jxl", "-d", "1.5", "-e", "3"]),
        ("modular_options", ["in.pnm", "out.jxl", "-m", "1", "--modular_predictor=5", "-I", "50",
                             "--pre-compact", "20", "-g", "2"]),
        ("hints_and_jpeg", ["in.jpg", "out.jxl", "-x", "color_space=RGB_D65_SRG_Rel_SRG",
                            "--lossless_jpeg=0", "-q", "90", "--container=1"]),
        ("streaming", ["in.ppm", "out.jxl", "--streaming_input", "--streaming_output",
                       "--num_threads", "0", "--frame_indexing", "1011"]),
        ("help_verbose", ["-h", "-v", "-v", "-v"]),
    ]
    for name, words in zellenc:
        c.add("zellenc_cmdline", name, argv(*words))
    zelldec = [
        ("basic", ["in.jxl", "out.png"]),
        ("jpeg", ["in.jxl", "out.jpg", "-j", "--jpeg_quality", "90"]),
        ("pixels_options", ["in.jxl", "out.ppm", "--bits_per_sample", "16", "--display_nits", "203",
                            "--color_space", "RGB_D65_202_Rel_PeQ", "-s", "2", "--background", "#102030",
                            "--alpha_blend", "--output_extra_channels"]),
        ("help_verbose", ["--help", "--verbose", "-v"]),
    ]
    for name, words in zelldec:
        c.add("zelldec_cmdline", name, argv(*words))


def app_seeds(c):
    """ovogain, gainpair and Lumra-dialogs: command lines, option values, text files, raw inputs."""
    def argv(*words):
        return b"\0".join(w.encode() for w in words)
    ovogain = [
        ("combine", ["combine", "base.png", "alt.png", "out.avif", "--downscaling", "2", "--qgain-map",
                     "80", "--depth-gain-map", "10", "--yuv-gain-map", "420", "--max-headroom", "3.5",
                     "--cicp-base", "1/13/6", "--clli-alternate", "1000,400", "--grid", "2x2", "-j", "all"]),
        ("convert", ["convert", "in.jpg", "out.avif", "--swap-base", "--cicp", "9/16/9", "-q", "70",
                     "-s", "8", "--depth", "10", "-y", "444", "--ignore-profile"]),
        ("tonemap", ["tonemap", "in.avif", "out.png", "--headroom", "1.5", "--cicp-output", "1/13/1",
                     "--clli", "203,100", "--jobs", "2"]),
        ("swapbase", ["swapbase", "in.avif", "out.avif", "--qcolor", "90", "--qalpha", "100"]),
        ("extract_print", ["extractgainmap", "in.avif", "gm.avif", "--speed", "10"]),
        ("printmetadata", ["printmetadata", "in.avif"]),
        ("help", ["combine", "--help"]),
    ]
    for name, words in ovogain:
        c.add("ovogain_cmdline", name, argv(*words))
    # Option byte: low three bits pick the converter (5..7: the splitter), then separator, count.
    for n, (text, option) in enumerate([("420", 0), ("1/13/6", 1), ("1000,400", 2), ("4x3", 3),
                                        ("all", 4), ("12", 4), (" 1/ 2/3", 5 | (0 << 3) | (3 << 5)),
                                        ("70000,1", 6 | (1 << 3) | (2 << 5)), ("-2x3", 7 | (2 << 3) | (2 << 5))]):
        c.add("ovogain_values", "v%02d" % n, text.encode(), option)
    gainpair = [
        ("encode_raw", ["-m", "0", "-p", "hdr.raw", "-y", "sdr.raw", "-w", "64", "-h", "48", "-a", "5",
                        "-b", "3", "-C", "1", "-c", "0", "-t", "2", "-q", "97", "-e", "1", "-z", "out.jpg"]),
        ("encode_tuning", ["-m", "0", "-p", "hdr.raw", "-w", "16", "-h", "16", "-s", "2", "-Q", "90", "-G",
                           "1.5", "-M", "0", "-D", "0", "-k", "1.0", "-K", "8", "-L", "1000", "-R", "1"]),
        ("encode_jpegs", ["-m", "0", "-i", "sdr.jpg", "-g", "gm.jpg", "-f", "meta.cfg", "-x", "exif.bin"]),
        ("decode", ["-m", "1", "-j", "in.jpg", "-o", "3", "-O", "3", "-u", "0", "-P", "-f", "out.cfg"]),
        ("refused", ["-m", "1", "-X", "-j"]),
    ]
    for name, words in gainpair:
        c.add("gainpair_cmdline", name, argv(*words))
    c.add("gainpair_metadata", "uniform", b"--maxContentBoost 4.0\n--minContentBoost 1.0\n--gamma 1.0\n"
          b"--offsetSdr 0.015625\n--offsetHdr 0.015625\n--hdrCapacityMin 1.0\n--hdrCapacityMax 4.0\n"
          b"--useBaseColorSpace 1\n")
    c.add("gainpair_metadata", "per_channel", b"--maxContentBoost 4 3.5 3\n--gamma 1 1.1 0.9\n"
          b"--unknownKey 2\nnot a setting\n--hdrCapacityMax nan\n--useBaseColorSpace 3e9\n")
    # Loader byte, width and height (little-endian int16), then the file.
    def raw(loader, width, height, body):
        return bytes([loader]) + struct.pack("<hh", width, height) + body
    c.add("gainpair_raw", "p010_4x2", raw(0, 4, 2, bytes(4 * 2 * 2 + 2 * 1 * 4)))
    c.add("gainpair_raw", "rgba1010102_2x2", raw(1, 2, 2, bytes(range(16))))
    c.add("gainpair_raw", "f16_1x1_short", raw(2, 1, 1, bytes(5)))
    c.add("gainpair_raw", "yuv420_4x2_full", raw(0x83, 4, 2, bytes(8 + 2 + 2)))
    c.add("gainpair_raw", "rgba8888_large_empty", raw(4, 4096, 4096, b""))
    c.add("gainpair_raw", "jpeg_whole", raw(5, 0, 0, b"\xff\xd8\xff\xd9"))
    c.add("gainpair_raw", "exif_whole", raw(8, 0, 0, b"Exif\0\0II*\0"))
    dialogs = [
        ("info", ["--info", "--title=Done", "--text", "All files <b>written</b>", "--width", "300",
                  "--no-wrap", "--timeout=5", "--ok-label", "Fine"]),
        ("progress", ["--progress", "--percentage=20", "--pulsate", "--auto-close", "--no-cancel"]),
        ("files", ["--file-selection", "--save", "--confirm-overwrite", "--filename=/tmp/a.png",
                   "--file-filter", "Images | *.png *.jpg", "--multiple", "--separator", ";"]),
        ("list", ["--list", "--checklist", "--column", "On", "--column=Name", "--print-column=all",
                  "--hide-column", "1", "--hide-header", "TRUE", "a", "FALSE", "b"]),
        ("scale", ["--scale", "--value", "5", "--min-value=-10", "--max-value", "10", "--step", "0.5"]),
        ("entry_help", ["--entry", "--entry-text", "x", "--hide-text", "--help"]),
    ]
    for name, words in dialogs:
        c.add("dialogs_cmdline", name, argv(*words))
    c.add("dialogs_settings", "theme", b"[General]\nTheme=Dark\nMultiUser=false\n\n[GUI]\n"
          b"FontFamily=Sans\nFontSize=12\n\n[Theme Colors]\nBackground=30;30;30;\n"
          b"Foreground=200;200;200;\nHighlight=255;128;0;\n")
    c.add("dialogs_settings", "odd_values", b"# comment\n[General]\nMultiUser=maybe\n[Theme Colors]\n"
          b"Background=1;2\nForeground=2147483647;-2147483648;0;9\n[GUI]\nFontSize=x\n")
    for n, (text, option) in enumerate([(b"photos/a.tar.gz", 0), (b"/a/b.c/", 0), (b"name. x", 0),
                                        (b"/tmp/a/b\0/tmp/a", 1), (b"/proc/self/exe", 2), (b"/tmp", 3),
                                        (b"caf\xe9.jpg\0\xff\xfe", 4)]):
        c.add("dialogs_path_utils", "p%02d" % n, text, option)


def main():
    if not lumra_test.BIN or not os.path.exists(lumra_test.program("ovoenc")):
        sys.exit("set LUMRA_BIN to a build's bin/ folder (with ovoenc, zelldec and zellfixture)")
    if os.path.isdir(CORPUS):
        shutil.rmtree(CORPUS)
    with tempfile.TemporaryDirectory() as scratch:
        c = Corpus(scratch)
        pngs = png_seeds(c)
        jpegs = jpeg_seeds(c)
        y4ms = y4m_seeds(c)
        avif_seeds(c, pngs, y4ms)
        file_format_seeds(c, pngs, jpegs, y4ms)
        gif_seeds(c)
        pnm_seeds(c)
        pgx_seeds(c)
        jxl_seeds(c)
        text_seeds(c)
        cmdline_seeds(c)
        app_seeds(c)
    for target, total in sorted(c.counts.items()):
        print("%-24s %6d bytes" % (target, total))


if __name__ == "__main__":
    main()
