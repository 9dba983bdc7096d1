// The one place that turns libpng's and libjpeg's error exits (longjmp) into a false return.
//
// The jump skips every C++ destructor between the guard and the library call, so the body passed
// to a guard must create no object with a destructor: declare buffers, vectors and strings before
// the guard and only call the C libraries inside it.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

namespace lumra {

// Runs `body` with libpng's jump point set; false when libpng reported an error.
template <typename Body>
bool PngGuard(png_structp png, Body&& body) {
  if (setjmp(png_jmpbuf(png))) return false;
  body();
  return true;
}

// A libjpeg error manager whose error exit jumps back to the guard instead of calling exit().
struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool silent = false;  // when set, the library's messages are not printed
};

// Installs the manager's handlers on a compress or decompress object; call before jpeg_create_*.
void InstallJpegErrorManager(jpeg_common_struct* cinfo, JpegErrorManager* manager);

// Runs `body` with the manager's jump point set; false when libjpeg reported an error (the text is
// then in manager->message).
template <typename Body>
bool JpegGuard(JpegErrorManager* manager, Body&& body) {
  if (setjmp(manager->jump)) return false;
  body();
  return true;
}

}  // namespace lumra
