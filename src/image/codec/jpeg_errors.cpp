// jpeg_errors.cpp - libjpeg's error handlers: a fatal error jumps back to
// the guarded call, messages are dropped.
#include "image/codec/jpeg_errors.h"

namespace molva::image::codec {
namespace {

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  // cinfo->err is the first member of JpegErrors.
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  std::longjmp(errors->jump, 1);
}

void OutputMessage(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallJpegErrors(JpegErrors* errors) {
  jpeg_error_mgr* manager = jpeg_std_error(&errors->manager);
  manager->error_exit = ErrorExit;
  manager->output_message = OutputMessage;
  return manager;
}

}  // namespace molva::image::codec
