#include "CScanJob.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/core/ProgramLog.h"
#include "output/core/CFileNamer.h"
#include "TextConvert.h"

namespace {

const char16_t* FinalExtension(int slot) {
  switch (slot) {
    case kSlotFormatJpg: return u"jpg";
    case kSlotFormatBmp: return u"bmp";
    case kSlotFormatPng: return u"png";
    default: return nullptr;
  }
}

}  // namespace

int CScanJob::GetNextFileName(ButtonCfg& job, char16_t* buffer) {
  if (job.szSaveFolder[0] == u'\0') {
    const std::u16string pictures = SaveFolderOf(job);
    const std::size_t n = std::min<std::size_t>(pictures.size(), kCfgTextChars - 1);
    std::copy_n(pictures.c_str(), n, job.szSaveFolder);
    job.szSaveFolder[n] = u'\0';
  }
  const int slot = m_captions.Match(job.szFileFormat, {kSlotFormatJpg, kSlotFormatBmp, kSlotFormatPng});
  const char16_t* extension = FinalExtension(slot);
  const std::u16string path = extension ? GetFileNamer()->MakeOutputFileName(job, m_hld, job.szSaveFolder, extension)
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
