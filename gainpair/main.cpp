// gainpair: encodes Ultra HDR JPEGs (an SDR JPEG with a gain map and its metadata) from raw HDR
// and SDR buffers, JPEGs and a metadata file, optionally measuring the PSNR of the result; decodes
// them into one raw RGBA buffer, optionally saving or only printing the gain-map metadata.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "gainpair/gainpair_input.h"

namespace {

// atof's double narrowed to float. A value that rounds beyond float's range becomes an infinity of
// the same sign (the library then refuses it) rather than an undefined conversion; one that rounds
// to the largest finite float (3.4028235e38 among them) stays that float, so it still means "not
// given" for -K.
float ToFloat(const char* text) {
  // FLT_MAX plus half a unit in its last place: from here on, rounding to float gives infinity.
  constexpr double kFloatOverflow = 0x1.ffffffp127;
  const double value = std::atof(text);
  if (std::isfinite(value) && std::fabs(value) >= kFloatOverflow) {
    return std::copysign(INFINITY, value);
  }
  return static_cast<float>(value);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc <= 1) {
    usage(argv[0]);
    return -1;
  }
  // The options go straight into the encoder's run record, whose defaults are the options'.
  GainpairInput run;
  int mode = -1, computePsnr = 0;
  int letter;
  while ((letter = getopt_s(argc, argv, kGainpairOptions)) != -1) {
    switch (letter) {
      case 'p': run.hdrRawPath = optarg_s; break;
      case 'y': run.sdrRawPath = optarg_s; break;
      case 'i': run.sdrJpegPath = optarg_s; break;
      case 'g': run.gainMapJpegPath = optarg_s; break;
      case 'f': run.metadataPath = optarg_s; break;
      case 'x': run.exifPath = optarg_s; break;
      case 'j': run.ultraHdrPath = optarg_s; break;
      case 'z': run.outputPath = optarg_s; break;
      case 'w': run.width = std::atoi(optarg_s); break;
      case 'h': run.height = std::atoi(optarg_s); break;
      case 'a': run.hdrFormat = std::atoi(optarg_s); break;
      case 'b': run.sdrFormat = std::atoi(optarg_s); break;
      case 'C': run.hdrGamut = std::atoi(optarg_s); break;
      case 'c': run.sdrGamut = std::atoi(optarg_s); break;
      case 't': run.hdrTransfer = std::atoi(optarg_s); break;
      case 'q': run.baseQuality = std::atoi(optarg_s); break;
      case 'o': run.outTransfer = std::atoi(optarg_s); break;
      case 'O': run.outFormat = std::atoi(optarg_s); break;
      case 'm': mode = std::atoi(optarg_s); break;
      case 'e': computePsnr = std::atoi(optarg_s); break;
      case 'R': run.hdrFullRange = std::atoi(optarg_s) == 1; break;
      case 's': run.gainMapScale = std::atoi(optarg_s); break;
      case 'M': run.multiChannel = std::atoi(optarg_s) == 1; break;
      case 'Q': run.gainMapQuality = std::atoi(optarg_s); break;
      case 'G': run.gainMapGamma = ToFloat(optarg_s); break;
      case 'u': run.useGpu = std::atoi(optarg_s) == 1; break;
      case 'D': run.preset = std::atoi(optarg_s); break;
      case 'k': run.minBoost = ToFloat(optarg_s); break;
      case 'K': run.maxBoost = ToFloat(optarg_s); break;
      case 'L': run.targetPeakNits = ToFloat(optarg_s); break;
      case 'P': run.probeOnly = true; break;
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

  if (mode == 0) {
    if (run.width <= 0 && run.metadataPath == nullptr) {
      std::cerr << "did not receive valid image width for encoding. width :  " << run.width
                << std::endl;
      return -1;
    }
    if (run.height <= 0 && run.metadataPath == nullptr) {
      std::cerr << "did not receive valid image height for encoding. height :  " << run.height
                << std::endl;
      return -1;
    }
    if (run.hdrRawPath == nullptr && (run.sdrJpegPath == nullptr || run.metadataPath == nullptr ||
                                      run.gainMapJpegPath == nullptr)) {
      std::cerr << "did not receive raw resources for encoding." << std::endl;
      return -1;
    }
    if (run.outputPath == nullptr) run.outputPath = "out.jpeg";
    // An encode reads no Ultra HDR file and probes nothing, whatever -j and -P say.
    run.ultraHdrPath = nullptr;
    run.probeOnly = false;
    run.mode = 0;
    if (!run.encode()) return -1;
    if (computePsnr == 1) {
      // The measurement decodes the result just encoded, in memory.
      if (!run.decode()) return -1;
      if (run.outFormat == UHDR_IMG_FMT_32bppRGBA8888 && run.sdrRawPath != nullptr) {
        if (run.sdrFormat == UHDR_IMG_FMT_12bppYCbCr420) run.convertYuv420ToRGBImage();
        run.computeRGBSdrPSNR();
        if (run.sdrFormat == UHDR_IMG_FMT_12bppYCbCr420) {
          run.convertRgba8888ToYUV444Image();
          run.computeYUVSdrPSNR();
        }
      } else if (run.outFormat == UHDR_IMG_FMT_32bppRGBA1010102 && run.hdrRawPath != nullptr &&
                 run.hdrFormat != UHDR_IMG_FMT_64bppRGBAHalfFloat) {
        if (run.hdrFormat == UHDR_IMG_FMT_24bppYCbCrP010) run.convertP010ToRGBImage();
        run.computeRGBHdrPSNR();
        if (run.hdrFormat == UHDR_IMG_FMT_24bppYCbCrP010) {
          run.convertRgba1010102ToYUV444Image();
          run.computeYUVHdrPSNR();
        }
      } else {
        std::cerr << "failed to compute psnr " << std::endl;
      }
    }
    return 0;
  }

  if (run.ultraHdrPath == nullptr) {
    std::cerr << "did not receive resources for decoding " << std::endl;
    return -1;
  }
  // Decoding takes only its own options into a record of its own; the encoder's are ignored.
  GainpairInput decoding;
  decoding.metadataPath = run.metadataPath;
  decoding.ultraHdrPath = run.ultraHdrPath;
  decoding.outputPath = run.outputPath != nullptr ? run.outputPath : "outrgb.raw";
  decoding.hdrFormat = decoding.sdrFormat = decoding.hdrGamut = decoding.sdrGamut =
      decoding.hdrTransfer = -1;
  decoding.outTransfer = run.outTransfer;
  decoding.outFormat = run.outFormat;
  decoding.useGpu = run.useGpu;
  decoding.probeOnly = run.probeOnly;
  decoding.mode = 1;
  return decoding.decode() ? 0 : -1;
}
