// ICC profiles in JPEG APP2 "ICC_PROFILE" chunks, and the direct copy of decoded JPEG planes.
#pragma once

#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include <avif/avif.h>

// Asks libjpeg to keep APP2 segments; call before jpeg_read_header.
void setup_read_icc_profile(j_decompress_ptr decompressor);

// Reassembles the profile from the kept APP2 chunks into a new malloc'ed buffer (the caller frees
// it). False when there is no complete, consistent set of chunks.
bool read_icc_profile(j_decompress_ptr decompressor, JOCTET** data, unsigned int* length);

// Writes the profile as APP2 chunks of at most 65519 bytes. A profile that would need more than
// 255 chunks cannot be numbered: it is dropped with a warning and false is returned.
bool write_icc_profile(j_compress_ptr compressor, const JOCTET* data, unsigned int length);

// Decodes the JPEG's raw component data straight into newly allocated planes of `image`, whose
// size, depth and format the caller has set (see the JPEG reader for the layouts).
bool avifJPEGCopyPixels(avifImage* image, uint32_t imageSizeLimit, j_decompress_ptr decompressor);
