/*
 * Finds the version note in an ELF file's note sections with libelf and turns its four numbers
 * into packed words or "V" text. ReadVersion walks every SHT_NOTE section and every data block in
 * it, stopping at the first note whose type, owner and descriptor size all match. The wrappers
 * convert wide paths to the ANSI code page and cut each number to 16 bits.
 */
#include "FileVersion.h"

#include "TextConvert.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace file_version {
namespace {

bool VersionFromNote(Elf_Data* data, Version& version) {
  GElf_Nhdr header{};
  std::size_t offset = 0;
  std::size_t nameOffset = 0;
  std::size_t descOffset = 0;
  // gelf_getnote returns the offset of the next note, or 0 at the end of the data, which ends the
  // loop.
  while ((offset = gelf_getnote(data, offset, &header, &nameOffset, &descOffset)) > 0) {
    const char* bytes = static_cast<const char*>(data->d_buf);
    // The owner's length counts its terminator, as the note's n_namesz does: 8 for "Quillon".
    const std::size_t ownerLength = std::strlen(kVersionNoteOwner) + 1;
    if (header.n_type != kVersionNoteType || header.n_namesz != ownerLength || header.n_descsz != 16 ||
        std::memcmp(bytes + nameOffset, kVersionNoteOwner, ownerLength) != 0) {
      continue;
    }
    std::uint32_t numbers[4];
    // The descriptor is copied rather than cast, since its place in the buffer need not suit a
    // uint32_t.
    std::memcpy(numbers, bytes + descOffset, sizeof numbers);
    version = Version{numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
  }
  return false;
}

bool VersionFromElf(Elf* elf, Version& version) {
  Elf_Scn* section = nullptr;
  while ((section = elf_nextscn(elf, section)) != nullptr) {
    GElf_Shdr header{};
    if (gelf_getshdr(section, &header) == nullptr || header.sh_type != SHT_NOTE) {
      continue;
    }
    Elf_Data* data = nullptr;
    // A section may deliver its content in more than one data block, and each block is searched.
    while ((data = elf_getdata(section, data)) != nullptr) {
      if (VersionFromNote(data, version)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool ReadVersion(const std::string& path, Version& version) {
  // libelf refuses its other calls until its version is set.
  if (elf_version(EV_CURRENT) == EV_NONE) {
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  bool found = false;
  if (Elf* elf = elf_begin(fd, ELF_C_READ, nullptr); elf != nullptr) {
    // Kinds other than a plain ELF object that elf_begin accepts, such as archives, are refused
    // here.
    found = elf_kind(elf) == ELF_K_ELF && VersionFromElf(elf, version);
    elf_end(elf);
  }
  ::close(fd);
  return found;
}

}  // namespace file_version

namespace {

bool VersionText(const std::string& path, char* buffer, std::size_t bufferSize) {
  if (buffer == nullptr || bufferSize == 0) {
    return false;
  }
  buffer[0] = '\0';
  file_version::Version version;
  if (!file_version::ReadVersion(path, version)) {
    return false;
  }
  // Each number keeps the 16 bits that the packed high and low words carry.
  const int length = std::snprintf(buffer, bufferSize, "V%u.%u.%u.%u", version.major & 0xFFFFu, version.minor & 0xFFFFu,
                                   version.patch & 0xFFFFu, version.build & 0xFFFFu);
  // A negative length is an encoding error. A length at or past bufferSize means the text was cut,
  // and a cut version is not returned; the largest text, "V65535.65535.65535.65535", needs 25
  // bytes.
  if (length < 0 || static_cast<std::size_t>(length) >= bufferSize) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace

bool GetFileVersion(const char16_t* path, std::uint32_t& high, std::uint32_t& low) {
  high = 0;
  low = 0;
  file_version::Version version;
  if (path == nullptr || !file_version::ReadVersion(WideToAnsi(path), version)) {
    return false;
  }
  high = (version.major & 0xFFFFu) << 16 | (version.minor & 0xFFFFu);
  low = (version.patch & 0xFFFFu) << 16 | (version.build & 0xFFFFu);
  return true;
}

bool GetFileVersionTextA(const char* path, char* buffer, std::size_t bufferSize) {
  // A null path becomes "", which open refuses, so the buffer stays empty.
  return VersionText(path != nullptr ? path : "", buffer, bufferSize);
}

bool GetFileVersionTextW(const char16_t* path, char* buffer, std::size_t bufferSize) {
  return VersionText(WideToAnsi(path), buffer, bufferSize);
}
