#include "OutputFile.h"

#include <unistd.h>

#include <utility>

#include "ReplacingFile.h"

std::optional<OutputFile> OutputFile::CreateBeside(const std::string& target) {
  // Created like any new file (mode 0666 less the umask), so the committed document carries the
  // user's usual permissions; the name carries this process's stamp, so that a later start can
  // tell a document left by a killed run from one that a running program still writes.
  ReplacingFile file(target, ReplacingFile::kTemporarySuffix, ReplacingFile::Existing::kKeep);
  if (!file.Open(0666)) return std::nullopt;
  return OutputFile(file.Detach(), target);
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
  if (ReplacingFile::MoveIntoPlace(m_partial, m_target, ReplacingFile::Existing::kKeep) != 0) return false;
  m_partial.clear();
  return true;
}
