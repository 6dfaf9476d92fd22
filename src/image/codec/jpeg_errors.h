// jpeg_errors.h - libjpeg's error handling inside the codec layer.
//
// libjpeg reports a fatal error through error_exit, which must not return.
// Here it jumps back to the JpegGuarded call that started the libjpeg call;
// the frames in between are libjpeg's own C frames and the small lambda of
// that call, which holds no object with a destructor. So no C++ frame with
// a destructor is ever jumped over, and the operation answers its failure
// status instead. Warnings and trace messages are dropped: the library
// keeps no error text.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
// jerror.h after jpeglib.h: the message codes and the ERREXIT and WARNMS macros.
#include <jerror.h>

namespace molva::image::codec {

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Installs the handlers into *errors and returns the manager for
// cinfo.err.
jpeg_error_mgr* InstallJpegErrors(JpegErrors* errors);

// Runs body (a lambda that only calls libjpeg); false when libjpeg raised a
// fatal error during it.
template <typename Body>
bool JpegGuarded(JpegErrors* errors, Body&& body) {
  if (setjmp(errors->jump) != 0) return false;
  body();
  return true;
}

}  // namespace molva::image::codec
