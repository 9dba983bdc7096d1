/*
 * Supplies the libjpeg callbacks that save or print a message and, for a fatal error, jump back to
 * JpegGuard.
 */
#include "common/setjmp_bridge.h"

namespace lumra {
namespace {

void JpegErrorExit(j_common_ptr cinfo) {
  // pub is the first member, so a pointer to it is also a pointer to the manager.
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, manager->message);
  if (!manager->silent) fprintf(stderr, "%s\n", manager->message);
  longjmp(manager->jump, 1);
}

void JpegOutputMessage(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  if (!manager->silent) fprintf(stderr, "%s\n", text);
}

}  // namespace

void InstallJpegErrorManager(jpeg_common_struct* cinfo, JpegErrorManager* manager) {
  // jpeg_std_error fills in the default handlers, so the replacements must come after it.
  cinfo->err = jpeg_std_error(&manager->pub);
  manager->pub.error_exit = JpegErrorExit;
  manager->pub.output_message = JpegOutputMessage;
  manager->message[0] = '\0';
}

}  // namespace lumra
