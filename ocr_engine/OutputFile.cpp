#include "OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <utility>

std::optional<OutputFile> OutputFile::CreateBeside(const std::string& target, const std::string& extension) {
  const std::filesystem::path path(target);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char unique[16];
    std::snprintf(unique, sizeof unique, "%08x", static_cast<unsigned>(random()));
    const std::string partial = (folder / ("." + path.stem().string() + "." + unique + "." + extension)).string();
    // Created like any new file (mode 0666 less the umask), so the committed document carries
    // the user's usual permissions; O_EXCL keeps a file of the same name untouched.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return OutputFile(partial, target);
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

OutputFile::OutputFile(std::string partial, std::string target)
    : m_partial(std::move(partial)), m_target(std::move(target)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : m_partial(std::exchange(other.m_partial, {})), m_target(std::move(other.m_target)) {}

OutputFile::~OutputFile() {
  if (!m_partial.empty()) ::unlink(m_partial.c_str());
}

bool OutputFile::Commit() {
  if (m_partial.empty()) return false;
  const bool moved = std::rename(m_partial.c_str(), m_target.c_str()) == 0;
  if (moved) m_partial.clear();
  return moved;
}
