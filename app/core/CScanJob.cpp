#include "CScanJob.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/core/ProgramLog.h"
#include "output/core/CFileNamer.h"
#include "TextConvert.h"

void CScanJob::Begin(const JobOptions& options) {
  std::lock_guard lock(m_mutex);
  m_options = options;
}

JobOptions CScanJob::Options() const {
  std::lock_guard lock(m_mutex);
  return m_options;
}

int CScanJob::GetNextFileName(ButtonCfg& job, char16_t* buffer) {
  const JobOptions options = Options();
  const char16_t* extension = FinalPageExtension(options.format);
  const std::u16string path = extension ? GetFileNamer()->MakeOutputFileName(job, m_hld, options.saveFolder, extension)
                                        : GetFileNamer()->MakeTempImageName();
  if (path.size() >= HLD_PATH_CHARS) {
    LogLine(LOG_ERROR, "CScanJob::GetNextFileName, path too long: %s", WideToUtf8(path.c_str()).c_str());
    buffer[0] = u'\0';
    return 1;
  }
  std::copy_n(path.c_str(), path.size() + 1, buffer);
  return 1;
}

int CScanJob::AddFile(const char16_t* path) {
  if (path == nullptr) return 1;
  std::lock_guard lock(m_mutex);
  m_vecFiles.emplace_back(path);
  return 1;
}

std::vector<std::u16string> CScanJob::GetFiles() const {
  std::lock_guard lock(m_mutex);
  return m_vecFiles;
}

std::vector<std::u16string> CScanJob::TakeFiles() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_vecFiles, {});
}

void CScanJob::DeleteFiles() {
  for (const std::u16string& path : TakeFiles()) std::remove(WStringToAnsi(path).c_str());
}
