// The libjpeg error handling shared by the JPEG reader and writer: libjpeg reports a fatal
// error by calling error_exit, which here jumps back to the call that started the work, so no
// C++ frame is ever unwound through the library.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorTrap {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// Installs the trap into a libjpeg object's error field.
jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap);
