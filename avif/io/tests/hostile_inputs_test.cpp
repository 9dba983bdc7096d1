// Damaged copies of valid files (cut short, bytes overwritten) go through the reading entry
// point: each must fail or succeed cleanly, never crash, hang or leak (run under the sanitizers).
#include <gtest/gtest.h>

#include <string>

#include "avif/io/read_image.h"
#include "avif/io/tests/test_support.h"

namespace avif_io_test {
namespace {

// Builds one small valid file each for JPEG, PNG and Y4M, damages copies of it and feeds them to
// avifReadImage. The builders pack in the optional parts that have their own parsing, such as
// Exif, XMP, ICC and a second frame, so that damage can land there. ReadDamagedCopies writes each
// copy to one scratch path and reads it with a fresh image and state. The results are not checked;
// the tests only require that the calls return.
Bytes ValidJpeg() {
  const std::string xmp = "<x xmpNote:HasExtendedXMP=\"0123456789ABCDEF0123456789ABCDEF\"/>";
  Bytes standard = ToBytes(std::string("http://ns.adobe.com/xap/1.0/\0", 29) + xmp);
  Bytes extended = ToBytes(std::string("http://ns.adobe.com/xmp/extension/\0", 35) + "0123456789ABCDEF0123456789ABCDEF");
  // Big-endian total length 4 and offset 0, then the four bytes themselves: one piece that
  // completes the packet.
  extended.insert(extended.end(), {0, 0, 0, 4, 0, 0, 0, 0, 'a', 'b', 'c', 'd'});
  Bytes exif = ToBytes(std::string("Exif\0\0", 6));
  const Bytes payload = MakeExif(6);
  exif.insert(exif.end(), payload.begin(), payload.end());
  Bytes icc = ToBytes(std::string("ICC_PROFILE\0\x01\x01", 14));
  icc.resize(64, 0x20);
  return InsertSegments(MakeJpeg(24, 16, 3), {{0xE1, exif}, {0xE1, standard}, {0xE1, extended}, {0xE2, icc}});
}

Bytes ValidPng() {
  const std::string raw = "\nexif\n8\n4d4d002a00000008\n";
  Bytes text = ToBytes(std::string("Raw profile type exif") + '\0' + raw);
  return MakePng(6, 4, 8, 6, Bytes(6 * 4 * 4, 0x7F), {{"gAMA", {0, 0, 0xEA, 0x60}}, {"tEXt", text}},
                 {{"iTXt", ToBytes(std::string("XML:com.adobe.xmp\0\0\0\0\0<x/>", 27))}});
}

Bytes ValidY4m() {
  // A 4x2 frame in 4:2:0 has 8 luma and 2 + 2 chroma samples, at two bytes each for 10 bits: 24
  // bytes per frame.
  return ToBytes("YUV4MPEG2 W4 H2 F25:1 C420p10 XCOLORRANGE=FULL\nFRAME\n" + std::string(2 * (8 + 2 + 2), '\x01') +
                 "FRAME\n" + std::string(24, '\x02'));
}

void ReadDamagedCopies(const Bytes& valid, avifFileFormat format, const std::string& name) {
  ScratchDir dir;
  const std::string path = dir.Path(name);
  auto readOnce = [&](const Bytes& content) {
    WriteFile(path, content);
    ImagePtr image = NewReadTarget();
    y4mReadState* state = nullptr;
    StartCapture();
    // Read frames until the stream ends or fails.
    for (int frame = 0; frame < 4; ++frame) {
      // A null state means there is no further frame to fetch. Four rounds are more than the two
      // frames of the valid stream.
      if (avifReadImage(path.c_str(), format, AVIF_PIXEL_FORMAT_NONE, 0, AVIF_CHROMA_DOWNSAMPLING_AUTOMATIC, false,
                        false, false, false, 1u << 20, image.get(), nullptr, nullptr, &state) ==
              AVIF_FILE_FORMAT_UNKNOWN ||
          state == nullptr) {
        break;
      }
    }
    StopCapture();
    // Leaving the loop early can leave a stream half read, so its state is released here.
    y4mReadStateDestroy(&state);
  };
  // Cuts start at the empty file and are spaced to give at most 97 prefixes, whatever the size.
  for (size_t cut = 0; cut < valid.size(); cut += 1 + valid.size() / 97) {
    readOnce(Bytes(valid.begin(), valid.begin() + cut));
  }
  // A fixed seed makes a failing round repeatable; the unsigned arithmetic simply wraps.
  uint32_t seed = 12345;
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = valid;
    for (int i = 0; i < 3; ++i) {
      seed = seed * 1103515245 + 12345;
      // The low bits of such a generator repeat after short periods, so the position is taken from
      // higher ones.
      const size_t at = (seed >> 8) % damaged.size();
      seed = seed * 1103515245 + 12345;
      // Mostly the extreme values that make lengths and counts hostile.
      damaged[at] = (seed >> 16) % 3 == 0 ? 0xFF : (seed >> 16) % 3 == 1 ? 0x00 : static_cast<uint8_t>(seed >> 24);
    }
    readOnce(damaged);
  }
}

TEST(AvifIoHostileInputs, DamagedJpeg) { ReadDamagedCopies(ValidJpeg(), AVIF_FILE_FORMAT_JPEG, "damaged.jpg"); }
TEST(AvifIoHostileInputs, DamagedPng) { ReadDamagedCopies(ValidPng(), AVIF_FILE_FORMAT_PNG, "damaged.png"); }
TEST(AvifIoHostileInputs, DamagedY4m) { ReadDamagedCopies(ValidY4m(), AVIF_FILE_FORMAT_Y4M, "damaged.y4m"); }

}  // namespace
}  // namespace avif_io_test
