// Opening of TIFF files for the TIFF reader and writer. libtiff's messages are kept from
// stderr per file: the callers see failures in their results.
#pragma once

#include <string>

#include <tiffio.h>

TIFF* OpenQuietTiff(const std::string& path, const char* mode);
// The same on a descriptor, which the TIFF then owns and closes; name is for libtiff's messages.
TIFF* OpenQuietTiff(int fd, const std::string& name, const char* mode);
