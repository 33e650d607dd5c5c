// File versions of our binaries. The build writes a note into every binary (cmake/FileVersion.cmake):
// section ".note.quillon.version", owner name "Quillon", type kVersionNoteType, and a
// descriptor of four 32-bit numbers major, minor, patch, build. It is read back from the file
// with libelf, never from the loaded image, so the file need not be loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace file_version {
inline constexpr const char* kVersionNoteOwner = "Quillon";
inline constexpr std::uint32_t kVersionNoteType = 0x5156;

struct Version {
  std::uint32_t major = 0, minor = 0, patch = 0, build = 0;
};

// True when the file at path is an ELF file that carries the version note.
bool ReadVersion(const std::string& path, Version& version);
}  // namespace file_version

// High word = major << 16 | minor, low word = patch << 16 | build; both 0 first, 0 on failure.
bool GetFileVersion(const char16_t* path, std::uint32_t& high, std::uint32_t& low);
// "V%d.%d.%d.%d" into buffer (bufferSize bytes with the terminator); the buffer is emptied
// first and stays empty on failure.
bool GetFileVersionTextA(const char* path, char* buffer, std::size_t bufferSize);
bool GetFileVersionTextW(const char16_t* path, char* buffer, std::size_t bufferSize);
