// Reading and writing the images of ovogain's commands: AVIF through the library's decoder and
// encoder, JPEG, PNG and Y4M through the shared readers and writers, each with the messages and
// result codes the commands pass on (AVIF_RESULT_INVALID_ARGUMENT makes the dispatcher print the
// command's help).
#pragma once

#include <cstdint>
#include <string>

#include <avif/avif.h>
#include <avif/avif_cxx.h>

#include "apps/ovogain/args.h"

namespace avif {

// Reads an AVIF, JPEG, PNG or Y4M file into `image` (created empty by the caller). A CICP triple
// that the caller put on `image` and that is not 2/2/2 wins over what the file says.
// `pixelFormat` and `depth` 0 let the reader choose; `jobs` is the AVIF decoder's thread limit.
avifResult ReadImage(avifImage* image, const std::string& path, avifPixelFormat pixelFormat,
                     uint32_t depth, bool ignoreProfile, bool ignoreGainMap, int jobs);

// Decodes the first image of an AVIF file into the decoder's own image; the caller creates and
// configures the decoder (threads, content to decode). The same as ParseAvif then DecodeAvif.
avifResult ReadAvif(avifDecoder* decoder, const std::string& path, bool ignoreProfile);
// The two steps of ReadAvif: opening and parsing (after which the gain-map record, if any, is
// known), and decoding the first image.
avifResult ParseAvif(avifDecoder* decoder, const std::string& path);
avifResult DecodeAvif(avifDecoder* decoder, bool ignoreProfile);
// Creates a decoder with `jobs` threads in `decoder` and reads an AVIF file with its gain map,
// which it must have: without one it says so and returns AVIF_RESULT_INVALID_ARGUMENT.
avifResult ReadAvifWithGainMap(const std::string& path, bool ignoreProfile, int jobs,
                               DecoderPtr* decoder);
// True when `image` carries a gain map with its pixels; else says that the input at `path`
// does not contain one.
bool HasGainMap(const avifImage& image, const std::string& path);

// Writes `image` as AVIF, JPEG, PNG or Y4M, chosen by the content of an existing file at `path`
// or else by its extension. Quality and speed are clamped to 0..100 and 0..10.
avifResult WriteImage(const avifImage* image, int gridCols, int gridRows, const std::string& path,
                      int quality, int speed, int jobs);

// Encodes `image` with the caller's encoder and writes the AVIF file.
avifResult WriteAvif(const avifImage* image, avifEncoder* encoder, const std::string& path);
// The same as a grid of `gridCols` x `gridRows` cells (one cell: WriteAvif).
avifResult WriteAvifGrid(const avifImage* image, int gridCols, int gridRows, avifEncoder* encoder,
                         const std::string& path);

// Encodes `image` with its gain map and writes it as AVIF, with the command's color, alpha and
// gain-map qualities and speed as given, automatic tiling, `jobs` threads and the --grid cells.
avifResult WriteGainMapAvif(const avifImage* image, const BasicImageEncodeArgs& encode,
                            int gainMapQuality, int jobs, const std::string& path);

// "Lossless", "High", "Medium", "Low" or "Worst".
std::string QualityLevelString(int quality);
// The one "Encoding AVIF with settings: ..." line.
void PrintEncodingSettings(const avifEncoder* encoder, bool hasGainMap);

}  // namespace avif
