// Damaged copies of valid files (bytes changed, cut, inserted) must never crash a reader or make
// it touch memory it does not own; run under the sanitizers this catches what the hand-made
// tables miss. The pseudo-random sequence is fixed, so failures reproduce.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "jxl/extras/dec/apng.h"
#include "jxl/extras/dec/gif.h"
#include "jxl/extras/dec/jpg.h"
#include "jxl/extras/dec/pgx.h"
#include "jxl/extras/dec/pnm.h"
#include "jxl/extras/dec/tests/gif_builder.h"
#include "jxl/extras/dec/tests/jpeg_builder.h"
#include "jxl/extras/dec/tests/png_builder.h"
#include "jxl/extras/dec/tests/test_support.h"

namespace jxl {
namespace extras {
namespace {

using test::Bytes;
using Reader = std::function<Status(Span<const uint8_t>, PackedPixelFile*)>;

// Every seed file is damaged this many times, and each copy is decoded once.
constexpr int kMutationsPerSeed = 3000;

// The generator is seeded with the length of the seed file, so a given seed always yields the same
// damaged copies, and two seeds of equal length share one random sequence.
void DecodeMutations(const Bytes& seed, const Reader& read) {
  std::mt19937 rng(static_cast<uint32_t>(seed.size()));
  // googletest allows one stderr capture at a time, so this must be paired with the
  // GetCapturedStderr call after the loop.
  testing::internal::CaptureStderr();  // the GIF reader's one message may appear
  for (int i = 0; i < kMutationsPerSeed; ++i) {
    // Starting again from the intact seed keeps damage from piling up across iterations; only the
    // one to four edits below combine.
    Bytes file = seed;
    for (int edits = 1 + rng() % 4; edits > 0; --edits) {
      // A cut at offset 0 can leave the file empty, and a later edit would then take a remainder
      // by zero without this test. Offset 0 is still a valid place to insert.
      const size_t at = file.empty() ? 0 : rng() % file.size();
      switch (rng() % 4) {
        case 0:
          if (!file.empty()) file[at] = static_cast<uint8_t>(rng());
          break;
        case 1:
          // The offset is below the size, so a cut drops at least the last byte of a file that is
          // not empty.
          file.resize(at);
          break;
        case 2:
          file.insert(file.begin() + at, static_cast<uint8_t>(rng()));
          break;
        default:  // large values where sizes and lengths live
          if (at + 1 < file.size()) file[at] = file[at + 1] = 0xFF;
          break;
      }
    }
    // A fresh result object keeps one failed decode from influencing the next. The status is
    // ignored because a damaged file may still be readable.
    PackedPixelFile ppf;
    (void)read(test::AsSpan(file), &ppf);
  }
  testing::internal::GetCapturedStderr();
}

TEST(ReaderMutationTest, Apng) {
  const Reader read = [](Span<const uint8_t> b, PackedPixelFile* ppf) {
    return DecodeImageAPNG(b, ColorHints(), ppf);
  };
  DecodeMutations(test::PngBuilder(4, 4, 8, 6)
                      .Actl(3)
                      .Fctl(4, 4, 0, 0, 1, 10, 0, 0)
                      .Idat(Bytes(64, 7), 16)
                      .Fctl(2, 2, 1, 1, 1, 10, 1, 1)
                      .Fdat(Bytes(16, 9), 8)
                      .Fctl(3, 3, 0, 0, 1, 10, 2, 0)
                      .Fdat(Bytes(36, 3), 12)
                      .Iend()
                      .bytes(),
                  read);
  // Each 0x1B byte packs the two-bit indices 0, 1, 2 and 3, while the palette holds three colours,
  // so index 3 lies past its end.
  DecodeMutations(test::PngBuilder(5, 3, 2, 3, /*interlace=*/1)
                      .Chunk("PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9})
                      .Chunk("tRNS", {0})
                      .Idat(Bytes(6, 0x1B), 2)
                      .Iend()
                      .bytes(),
                  read);
}

TEST(ReaderMutationTest, Gif) {
  const std::vector<test::GifColor> map = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
  test::GifImage holes = test::SolidGifImage(1, 1, 3, 2, 2, 2);
  holes.transparent = 2;
  DecodeMutations(test::MakeGif(6, 5, map, 1,
                                {test::SolidGifImage(0, 0, 6, 5, 0, 1), holes,
                                 test::SolidGifImage(2, 2, 2, 2, 1, 3),
                                 test::SolidGifImage(0, 0, 2, 2, 3, 1)}),
                  [](Span<const uint8_t> b, PackedPixelFile* ppf) {
                    return DecodeImageGIF(b, ColorHints(), ppf);
                  });
}

TEST(ReaderMutationTest, Jpeg) {
  test::JpegRecipe recipe;
  // Neither 17 nor 9 is a multiple of 8, so the last blocks in each direction are only partly
  // covered by the image.
  recipe.width = 17;
  recipe.height = 9;
  recipe.progressive = true;
  JPGDecompressParams palette;
  palette.palette_size = 5;
  DecodeMutations(test::MakeJpeg(recipe), [&](Span<const uint8_t> b, PackedPixelFile* ppf) {
    // The length of the damaged file picks the path: odd lengths decode with palette parameters,
    // even ones without. A single inserted byte switches between the two.
    return DecodeImageJPG(b, ColorHints(), ppf, nullptr, b.size() % 2 ? &palette : nullptr);
  });
}

TEST(ReaderMutationTest, PnmAndPgx) {
  for (const std::string header :
       {"P7\nWIDTH 2\nHEIGHT 2\nDEPTH 5\nMAXVAL 1023\nTUPLTYPE RGB_ALPHA\nTUPLTYPE Depth\nENDHDR\n",
        "P5 3 2 15\n", "Pf\n2 2\n-1.0\n"}) {
    Bytes file = test::ToBytes(header);
    // Forty bytes cover the largest of the three bodies, 2 x 2 pixels of 5 two-byte samples.
    // Filled with 1, a wide sample reads 0x0101 = 257, within 1023.
    file.resize(file.size() + 40, 1);
    DecodeMutations(file, [](Span<const uint8_t> b, PackedPixelFile* ppf) {
      return DecodeImagePNM(b, ColorHints(), ppf);
    });
  }
  Bytes pgx = test::ToBytes("PG LM +12 3 2\r\n");
  // Six 12-bit samples take two bytes each, which makes exactly 12 bytes.
  pgx.resize(pgx.size() + 12, 1);
  DecodeMutations(pgx, [](Span<const uint8_t> b, PackedPixelFile* ppf) {
    return DecodeImagePGX(b, ColorHints(), ppf);
  });
}

}  // namespace
}  // namespace extras
}  // namespace jxl
