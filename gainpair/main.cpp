// gainpair: encodes Ultra HDR JPEGs (an SDR JPEG with a gain map and its metadata) from raw HDR
// and SDR buffers, JPEGs and a metadata file, optionally measuring the PSNR of the result; decodes
// them into one raw RGBA buffer, optionally saving or only printing the gain-map metadata.
#include <iostream>

#include "common/report_stream.h"
#include "common/standard_descriptors.h"
#include "common/standard_output.h"
#include "gainpair/gainpair_input.h"

int main(int argc, char* argv[]) {
  // -1, as every failure of gainpair returns.
  lumra::FillClosedStandardDescriptors();
  lumra::CheckStandardOutputAtExit("gainpair", 255);
  if (argc <= 1) {
    usage(argv[0]);
    return -1;
  }
  // The options go straight into the encoder's run record, whose defaults are the options'.
  GainpairInput run;
  int mode = -1, computePsnr = 0;
  if (!ReadCommandLine(argc, argv, &run, &mode, &computePsnr)) return -1;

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
    lumra::KeepReportsOutOfOutputs({run.outputPath});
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
  // A probe writes no file; a decode writes the raw image and, with -f, the metadata.
  if (!decoding.probeOnly) {
    lumra::KeepReportsOutOfOutputs({decoding.outputPath, decoding.metadataPath});
  }
  return decoding.decode() ? 0 : -1;
}
