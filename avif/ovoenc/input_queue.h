// ovoenc's inputs as one stream of images: files in command-line order, every frame of a
// multi-frame Y4M input, and standard input. With the cache on (the target-size search encodes the
// same images several times) each image is decoded once and served from memory afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include <avif/avif.h>
#include <avif/avif_cxx.h>

#include "avif/io/file_format.h"
#include "avif/io/y4m.h"
#include "avif/ovoenc/settings.h"

// What a read tells about the image besides its pixels.
struct avifInputImageInfo {
  const avifInputFile* file = nullptr;  // the input it came from (and so its settings)
  uint32_t sourceDepth = 0;
  bool sourceIsRGB = false;  // JPEG or PNG rather than Y4M
  avifSourceTiming sourceTiming = {0, 0};
};

struct avifCachedImage {
  avif::ImagePtr image;
  avifInputImageInfo info;
};

// What the reader may take from the file.
struct avifReadFlags {
  bool ignoreColorProfile = false;
  bool ignoreExif = false;
  bool ignoreXMP = false;
  bool allowChangingCicp = true;  // false: primaries and transfer stay as the caller set them
  bool ignoreGainMap = false;
};

// The flags of later sequence frames, layers of a grid and grid cells: no metadata, no colour change.
inline avifReadFlags avifReducedReadFlags() { return {true, true, true, false, true}; }

class avifInput {
 public:
  avifInput(const std::vector<avifInputFile>& files, const avifSettings& settings);
  ~avifInput();
  avifInput(const avifInput&) = delete;
  avifInput& operator=(const avifInput&) = delete;

  // Reads image number `imageIndex` (counted over all inputs, from 0, in order) into `image`,
  // which the caller created with the colour settings the readers take as input. False when there
  // is no such image (silently) or it cannot be read (after a message).
  bool ReadImage(int imageIndex, const avifReadFlags& flags, avifImage* image,
                 avifInputImageInfo* info);

  // Whether image `imageIndex` exists, for the next image to read: a cached one, another frame of
  // the current Y4M stream, another input file, or standard input not yet at its end.
  bool HasImage(int imageIndex);

  // The input that image `imageIndex` will come from; null when there is none.
  const avifInputFile* FileOfImage(int imageIndex) const;

  size_t FileCount() const { return files_.size(); }

  // Whether the current input still has Y4M frames to deliver.
  bool HasPendingFrames() const { return frameIter_ != nullptr; }

 private:
  bool ReadFromFiles(const avifReadFlags& flags, avifImage* image, avifInputImageInfo* info);
  bool ServeFromCache(int imageIndex, avifImage* image, avifInputImageInfo* info) const;

  const std::vector<avifInputFile>& files_;
  size_t fileIndex_ = 0;
  y4mReadState* frameIter_ = nullptr;
  avifPixelFormat requestedFormat_;
  int requestedDepth_;
  int depthExtension_;
  avifChromaDownsampling chromaDownsampling_;
  avifFileFormat inputFormat_;
  bool cacheEnabled_;
  std::vector<avifCachedImage> cache_;
};
