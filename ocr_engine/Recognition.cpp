#include "Recognition.h"

#include <allheaders.h>
#include <malloc.h>
#include <tesseract/baseapi.h>

#include <array>
#include <exception>
#include <memory>

#include "ConversionRun.h"
#include "DocumentWriter.h"
#include "EngineLog.h"
#include "PageRecognizer.h"
#include "ResultCodes.h"

namespace {

constexpr std::size_t kSlots = 4;
constexpr int kTrimThreshold = 128 * 1024;
// Page images (8.7 MB for A4 at 300 dpi, a few of them a page in Tesseract) and the larger
// blocks of recognition go to the system and back, each on its own: glibc would otherwise raise
// its mmap threshold past them at their first free and keep them in the slot threads' heaps,
// where each heap holds the most its thread ever needed and another thread cannot use it.
constexpr int kMmapThreshold = 1024 * 1024;

std::array<std::unique_ptr<PageRecognizer>, kSlots> g_pool;  // guarded by the engine's conversion lock

std::vector<PageRecognizer*> Recognizers(std::size_t pages) {
  std::vector<PageRecognizer*> recognizers;
  for (std::size_t slot = 0; slot < g_pool.size() && slot < pages; ++slot) {
    if (!g_pool[slot]) g_pool[slot] = std::make_unique<PageRecognizer>();
    recognizers.push_back(g_pool[slot].get());
  }
  return recognizers;
}

int Convert(const RecognitionJob& job) {
  // Leptonica tells of every luminance-only page read on standard error; only its warnings and
  // errors are worth the program's output. Set while no slot thread runs.
  setMsgSeverity(L_SEVERITY_WARNING);
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  std::unique_ptr<DocumentWriter> writer = MakeDocumentWriter(job.format, job.partialPath, job.title, job.tessdata);
  ConversionRun::Settings settings;
  settings.tessdata = job.tessdata;
  settings.languageCode = job.languageCode;
  settings.progress = job.progress;
  settings.cancel = job.cancel;
  ConversionRun run(*job.pages, *writer, std::move(settings));
  const int code = run.Run(Recognizers(job.pages->size()));
  writer.reset();
  // What the pages left free in the slot threads' heaps goes back at once: the program's other
  // threads, which may take over those heaps, and the next conversion start from the models alone.
  malloc_trim(0);
  return code;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int ZvOCRRecognition_Convert(const RecognitionJob* job) {
  try {
    return Convert(*job);
  } catch (const std::exception& error) {
    EngineLog("conversion failed: %s", error.what());
  } catch (...) {
    EngineLog("conversion failed");
  }
  return result::kOcrEngineFailed;
}

__attribute__((visibility("default"))) void ZvOCRRecognition_ReleasePool() {
  // glibc raises its trim threshold as large blocks (page images) are freed, up to 64 MB, and
  // malloc_trim leaves the top of a thread's heap alone: the heaps of the slot threads, which
  // are gone, would keep what the models left at their tops. Fixed at glibc's own default, the
  // threshold lets the frees below shrink those heaps.
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  for (auto& recognizer : g_pool) recognizer.reset();
  // Tesseract keeps the dictionaries of every language loaded once in a cache of its own until
  // told to drop them, whoever still held them.
  tesseract::TessBaseAPI::ClearPersistentCache();
  // The models were freed in the slot threads' own heaps, which glibc keeps unless asked.
  malloc_trim(0);
}

}  // extern "C"
