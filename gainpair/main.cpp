// gainpair: encodes Ultra HDR JPEGs (an SDR JPEG with a gain map and its metadata) from raw HDR
// and SDR buffers, JPEGs and a metadata file, optionally measuring the PSNR of the result; decodes
// them into one raw RGBA buffer, optionally saving or only printing the gain-map metadata.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "gainpair/gainpair_input.h"

namespace {

// atof's double narrowed to float; beyond float's range it becomes an infinity of the same sign
// (the library then refuses it) rather than an undefined conversion.
float ToFloat(const char* text) {
  const double value = std::atof(text);
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return std::copysign(INFINITY, value);
  return static_cast<float>(value);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc <= 1) {
    usage(argv[0]);
    return -1;
  }
  const char* hdrRawPath = nullptr;
  const char* sdrRawPath = nullptr;
  const char* sdrJpegPath = nullptr;
  const char* gainMapJpegPath = nullptr;
  const char* metadataPath = nullptr;
  const char* exifPath = nullptr;
  const char* ultraHdrPath = nullptr;
  const char* outputPath = nullptr;
  int width = 0, height = 0;
  int hdrFormat = 5, sdrFormat = 3, hdrGamut = 1, sdrGamut = 0, hdrTransfer = 1;
  int baseQuality = 95, outTransfer = 1, outFormat = 5, mode = -1, computePsnr = 0;
  bool hdrFullRange = false, multiChannel = true, useGpu = false, probeOnly = false;
  int gainMapScale = 1, gainMapQuality = 95, preset = 1;
  float gainMapGamma = 1.0f, minBoost = FLT_MIN, maxBoost = FLT_MAX, targetPeakNits = -1.0f;

  int letter;
  while ((letter = getopt_s(argc, argv, kGainpairOptions)) != -1) {
    switch (letter) {
      case 'p': hdrRawPath = optarg_s; break;
      case 'y': sdrRawPath = optarg_s; break;
      case 'i': sdrJpegPath = optarg_s; break;
      case 'g': gainMapJpegPath = optarg_s; break;
      case 'f': metadataPath = optarg_s; break;
      case 'x': exifPath = optarg_s; break;
      case 'j': ultraHdrPath = optarg_s; break;
      case 'z': outputPath = optarg_s; break;
      case 'w': width = std::atoi(optarg_s); break;
      case 'h': height = std::atoi(optarg_s); break;
      case 'a': hdrFormat = std::atoi(optarg_s); break;
      case 'b': sdrFormat = std::atoi(optarg_s); break;
      case 'C': hdrGamut = std::atoi(optarg_s); break;
      case 'c': sdrGamut = std::atoi(optarg_s); break;
      case 't': hdrTransfer = std::atoi(optarg_s); break;
      case 'q': baseQuality = std::atoi(optarg_s); break;
      case 'o': outTransfer = std::atoi(optarg_s); break;
      case 'O': outFormat = std::atoi(optarg_s); break;
      case 'm': mode = std::atoi(optarg_s); break;
      case 'e': computePsnr = std::atoi(optarg_s); break;
      case 'R': hdrFullRange = std::atoi(optarg_s) == 1; break;
      case 's': gainMapScale = std::atoi(optarg_s); break;
      case 'M': multiChannel = std::atoi(optarg_s) == 1; break;
      case 'Q': gainMapQuality = std::atoi(optarg_s); break;
      case 'G': gainMapGamma = ToFloat(optarg_s); break;
      case 'u': useGpu = std::atoi(optarg_s) == 1; break;
      case 'D': preset = std::atoi(optarg_s); break;
      case 'k': minBoost = ToFloat(optarg_s); break;
      case 'K': maxBoost = ToFloat(optarg_s); break;
      case 'L': targetPeakNits = ToFloat(optarg_s); break;
      case 'P': probeOnly = true; break;
      default:  // '?' (the reason was printed) or ':', which the reader lets through as a letter
        usage(argv[0]);
        return -1;
    }
  }

  if (mode != 0 && mode != 1) {
    std::cerr << "did not receive valid mode of operation " << mode << std::endl;
    usage(argv[0]);
    return -1;
  }

  GainpairInput run;
  if (mode == 0) {
    if (width <= 0 && metadataPath == nullptr) {
      std::cerr << "did not receive valid image width for encoding. width :  " << width << std::endl;
      return -1;
    }
    if (height <= 0 && metadataPath == nullptr) {
      std::cerr << "did not receive valid image height for encoding. height :  " << height
                << std::endl;
      return -1;
    }
    if (hdrRawPath == nullptr &&
        (sdrJpegPath == nullptr || metadataPath == nullptr || gainMapJpegPath == nullptr)) {
      std::cerr << "did not receive raw resources for encoding." << std::endl;
      return -1;
    }
    run.hdrRawPath = hdrRawPath;
    run.sdrRawPath = sdrRawPath;
    run.sdrJpegPath = sdrJpegPath;
    run.gainMapJpegPath = gainMapJpegPath;
    run.metadataPath = metadataPath;
    run.exifPath = exifPath;
    run.outputPath = outputPath != nullptr ? outputPath : "out.jpeg";
    run.width = width;
    run.height = height;
    run.hdrFormat = hdrFormat;
    run.sdrFormat = sdrFormat;
    run.hdrGamut = hdrGamut;
    run.sdrGamut = sdrGamut;
    run.hdrTransfer = hdrTransfer;
    run.baseQuality = baseQuality;
    run.outTransfer = outTransfer;
    run.outFormat = outFormat;
    run.hdrFullRange = hdrFullRange;
    run.gainMapScale = gainMapScale;
    run.gainMapQuality = gainMapQuality;
    run.multiChannel = multiChannel;
    run.gainMapGamma = gainMapGamma;
    run.useGpu = useGpu;
    run.preset = preset;
    run.minBoost = minBoost;
    run.maxBoost = maxBoost;
    run.targetPeakNits = targetPeakNits;
    run.probeOnly = false;
    run.mode = 0;
    if (!run.encode()) return -1;
    if (computePsnr == 1) {
      // The measurement decodes the result just encoded, in memory.
      if (!run.decode()) return -1;
      if (outFormat == UHDR_IMG_FMT_32bppRGBA8888 && sdrRawPath != nullptr) {
        if (sdrFormat == UHDR_IMG_FMT_12bppYCbCr420) run.convertYuv420ToRGBImage();
        run.computeRGBSdrPSNR();
        if (sdrFormat == UHDR_IMG_FMT_12bppYCbCr420) {
          run.convertRgba8888ToYUV444Image();
          run.computeYUVSdrPSNR();
        }
      } else if (outFormat == UHDR_IMG_FMT_32bppRGBA1010102 && hdrRawPath != nullptr &&
                 hdrFormat != UHDR_IMG_FMT_64bppRGBAHalfFloat) {
        if (hdrFormat == UHDR_IMG_FMT_24bppYCbCrP010) run.convertP010ToRGBImage();
        run.computeRGBHdrPSNR();
        if (hdrFormat == UHDR_IMG_FMT_24bppYCbCrP010) {
          run.convertRgba1010102ToYUV444Image();
          run.computeYUVHdrPSNR();
        }
      } else {
        std::cerr << "failed to compute psnr " << std::endl;
      }
    }
    return 0;
  }

  if (ultraHdrPath == nullptr) {
    std::cerr << "did not receive resources for decoding " << std::endl;
    return -1;
  }
  // Decoding takes only its own options; the encoder's are ignored.
  run.metadataPath = metadataPath;
  run.ultraHdrPath = ultraHdrPath;
  run.outputPath = outputPath != nullptr ? outputPath : "outrgb.raw";
  run.hdrFormat = run.sdrFormat = run.hdrGamut = run.sdrGamut = run.hdrTransfer = -1;
  run.outTransfer = outTransfer;
  run.outFormat = outFormat;
  run.useGpu = useGpu;
  run.probeOnly = probeOnly;
  run.mode = 1;
  return run.decode() ? 0 : -1;
}
