// Temporary: functions not written yet fail, so callers link.
#include "avif/io/avif_io.h"
#include "avif/io/jpeg_icc.h"

// Reports failure through the return value alone: no message is printed, and neither the image nor
// outDepth is written.
avifFileFormat avifReadImage(const char*, avifFileFormat, avifPixelFormat, uint32_t,
                             avifChromaDownsampling, bool, bool, bool, bool, uint32_t, avifImage*,
                             uint32_t*, avifSourceTiming*, y4mReadState**) {
  return AVIF_FILE_FORMAT_UNKNOWN;
}
// The buffer is left as the caller passed it.
bool avifReadEntireFile(const char*, avifRWData*) { return false; }
void avifImageFixXMP(avifImage*) {}
bool y4mRead(const char*, uint32_t, avifImage*, avifSourceTiming*, y4mReadState**) { return false; }
// Clears the caller's handle and accepts a null argument. There is no state to release, since the
// y4mRead above creates none.
void y4mReadStateDestroy(y4mReadState** frameIter) {
  if (frameIter) *frameIter = nullptr;
}
bool y4mWrite(const char*, const avifImage*) { return false; }
bool avifJPEGRead(const char*, avifImage*, avifPixelFormat, uint32_t, avifChromaDownsampling, bool,
                  bool, bool, bool, uint32_t) {
  return false;
}
bool avifJPEGWrite(const char*, const avifImage*, int, avifChromaUpsampling) { return false; }
void setup_read_icc_profile(j_decompress_ptr) {}
// The output pointer and length stay unset, so callers must test the result before using them.
bool read_icc_profile(j_decompress_ptr, JOCTET**, unsigned int*) { return false; }
bool write_icc_profile(j_compress_ptr, const JOCTET*, unsigned int) { return false; }
bool avifJPEGCopyPixels(avifImage*, uint32_t, j_decompress_ptr) { return false; }
bool avifPNGRead(const char*, avifImage*, avifPixelFormat, uint32_t, avifChromaDownsampling, bool,
                 bool, bool, uint32_t, uint32_t*) {
  return false;
}
bool avifPNGWrite(const char*, const avifImage*, uint32_t, avifChromaUpsampling, int) {
  return false;
}
bool avifGenerateRGBICC(avifRWData*, float, const float[8]) { return false; }
bool avifGenerateGrayICC(avifRWData*, float, const float[2]) { return false; }
// 1 is the Exif value for an upright image, so callers see no rotation or mirroring.
uint8_t avifImageGetExifOrientationFromIrotImir(const avifImage*) { return 1; }
// avifPNGWrite accepts this result and goes on to write the Exif unchanged.
avifResult avifSetExifOrientation(avifRWData*, uint8_t) { return AVIF_RESULT_NOT_IMPLEMENTED; }
// Unlike most functions here this one succeeds, ignoring the requested transforms. The view
// becomes a shallow copy that shares the source's pixel buffer, so the pixels must be freed
// through one of the two at most.
avifResult avifApplyTransforms(avifRGBImage* dstView, avifRGBImage* srcRGB, const avifImage*) {
  *dstView = *srcRGB;
  return AVIF_RESULT_OK;
}
avifResult avifRGBImageRotate(avifRGBImage*, const avifRGBImage*, uint8_t) {
  return AVIF_RESULT_NOT_IMPLEMENTED;
}
avifResult avifRGBImageMirror(avifRGBImage*, uint8_t) { return AVIF_RESULT_NOT_IMPLEMENTED; }
avifResult avifRGBImageSetViewRect(avifRGBImage*, const avifRGBImage*, const avifCropRect*) {
  return AVIF_RESULT_NOT_IMPLEMENTED;
}
// The final output argument is not written.
bool avifGetBestCellSize(const char*, uint32_t, uint32_t, bool, uint32_t*) { return false; }
bool avifImageSplitGrid(const avifImage*, uint32_t, uint32_t, avifImage**) { return false; }
// This and the three dump functions below print nothing.
void avifImageDump(const avifImage*, uint32_t, uint32_t, avifProgressiveState) {}
void avifContainerDump(const avifDecoder*) {}
void avifPrintVersions() {}
void avifDumpDiagnostics(const avifDiagnostics*) {}
