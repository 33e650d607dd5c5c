#include "DynamicLibrary.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace dynlib {
namespace {

bool ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  return ::pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// The system maps a library's segments from its file; a segment that reaches past the end of
// a file cut short is mapped all the same, and the first touch of its missing part kills the
// process with SIGBUS. "" for a file whose program headers all lie within it, else why not.
// Files of another class are left to the system, which refuses them cleanly.
std::string SegmentsOutsideTheFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};  // the system says why
  struct stat st {};
  Elf64_Ehdr header{};
  std::string problem;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = "not a regular file";
  } else if (!ReadAt(fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    problem = "not an ELF file";
  } else if (header.e_ident[EI_CLASS] == ELFCLASS64) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phoff > size ||
        segments.size() * sizeof(Elf64_Phdr) > size - header.e_phoff ||
        !ReadAt(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff)) {
      problem = "its program headers lie outside the file";
    }
    for (const Elf64_Phdr& segment : segments) {
      if (problem.empty() && (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)) {
        problem = "cut short: a segment reaches past the end of the file";
      }
    }
  }
  ::close(fd);
  return problem;
}

}  // namespace

void* Open(const std::string& path, std::string* error) {
  if (const std::string problem = SegmentsOutsideTheFile(path); !problem.empty()) {
    if (error != nullptr) *error = path + ": " + problem;
    return nullptr;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr && error != nullptr) {
    const char* message = ::dlerror();
    *error = message != nullptr ? message : path + ": cannot be loaded";
  }
  return handle;
}

void* FindSymbol(void* handle, const char* name) {
  if (handle == nullptr || name == nullptr) {
    return nullptr;
  }
  return ::dlsym(handle, name);
}

bool Close(void* handle) { return handle == nullptr || ::dlclose(handle) == 0; }

}  // namespace dynlib
