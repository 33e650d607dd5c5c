#include "ConversionRun.h"

#include <omp.h>
#include <tesseract/ocrclass.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "DocumentWriter.h"
#include "EngineLog.h"
#include "PageRecognizer.h"
#include "ResultCodes.h"

namespace {

// The slots already recognise pages side by side, one core each; OpenMP teams inside a slot
// only fight them for the cores. libgomp reads OMP_THREAD_LIMIT when it is loaded, which may be
// before anyone could set it, and Tesseract asks for teams of a fixed size that the thread
// count does not bound; no active parallel level in this thread bounds both.
void RecogniseOnThisThreadOnly() {
  omp_set_num_threads(1);
  omp_set_max_active_levels(0);
}

// Tesseract's monitor of one page in one slot; cancel_this leads its callbacks back here.
struct SlotMonitor {
  SlotMonitor(ConversionRun& conversion, int slotIndex, int page) : run(conversion), slot(slotIndex), pageNumber(page) {
    desc.cancel = &OnCancel;
    desc.progress_callback2 = &OnProgress;
    desc.cancel_this = this;
  }

  static bool OnCancel(void* self, int) { return static_cast<SlotMonitor*>(self)->run.ShouldStop(); }

  static bool OnProgress(tesseract::ETEXT_DESC* desc, int, int, int, int) {
    auto* self = static_cast<SlotMonitor*>(desc->cancel_this);
    const int percent = std::clamp<int>(desc->progress, 0, 100);
    if (percent != self->lastPercent && percent < 100) {
      self->lastPercent = percent;
      self->run.Report(self->slot, self->pageNumber, percent);
    }
    return true;
  }

  tesseract::ETEXT_DESC desc;
  ConversionRun& run;
  const int slot;
  const int pageNumber;
  int lastPercent = 0;
};

}  // namespace

ConversionRun::ConversionRun(const std::vector<std::string>& pages, DocumentWriter& writer, Settings settings)
    : m_pages(pages), m_writer(writer), m_settings(std::move(settings)) {}

int ConversionRun::Run(const std::vector<PageRecognizer*>& recognizers) {
  if (!m_writer.Begin()) return result::kOcrWriteFailed;
  const std::size_t slots = std::min(recognizers.size(), m_pages.size());
  std::vector<std::thread> threads;
  try {
    for (std::size_t slot = 0; slot < slots; ++slot)
      threads.emplace_back(&ConversionRun::SlotLoop, this, static_cast<int>(slot), std::ref(*recognizers[slot]));
  } catch (const std::system_error& error) {
    EngineLog("cannot start a recognition thread: %s", error.what());
    Fail(result::kOcrEngineFailed);
  }
  for (auto& thread : threads) thread.join();
  if (threads.empty()) Fail(result::kOcrEngineFailed);
  if (Cancelled()) Fail(result::kOcrCancelled);
  const bool finished = m_writer.Finish();
  if (m_result == 0 && !finished) m_result = result::kOcrWriteFailed;
  return m_result;
}

void ConversionRun::Report(int slot, int pageNumber, int percent) {
  if (!m_settings.progress) return;
  try {
    m_settings.progress(percent, pageNumber, static_cast<int>(m_pages.size()), slot);
  } catch (...) {
    // The caller's callback must not end the conversion's thread.
  }
}

void ConversionRun::SlotLoop(int slot, PageRecognizer& recognizer) {
  RecogniseOnThisThreadOnly();
  try {
    if (!recognizer.Prepare(m_settings.tessdata, m_settings.languageCode)) {
      Fail(result::kOcrEngineFailed);
      return;
    }
    for (;;) {
      if (ShouldStop()) return;
      const std::size_t index = m_nextPage++;
      if (index >= m_pages.size()) {
        Report(slot, 0, 0);
        return;
      }
      int code = RecognizeInSlot(slot, recognizer, index);
      if (code == 0) code = WriteInTurn(recognizer, index);
      recognizer.Clear();
      if (code != 0) {
        Fail(code);
        return;
      }
      Report(slot, static_cast<int>(index) + 1, 100);
    }
  } catch (const std::exception& error) {
    EngineLog("recognition failed: %s", error.what());
    Fail(result::kOcrEngineFailed);
  } catch (...) {
    Fail(result::kOcrEngineFailed);
  }
}

int ConversionRun::RecognizeInSlot(int slot, PageRecognizer& recognizer, std::size_t index) {
  const int pageNumber = static_cast<int>(index) + 1;
  Report(slot, pageNumber, 0);
  SlotMonitor monitor(*this, slot, pageNumber);
  const int code = recognizer.Recognize(m_pages[index], monitor.desc);
  return code != 0 && Cancelled() ? result::kOcrCancelled : code;
}

int ConversionRun::WriteInTurn(PageRecognizer& recognizer, std::size_t index) {
  // Pages are claimed in list order, so the page before this one is held by a slot that will
  // write it or fail: the wait always ends.
  std::unique_lock lock(m_lock);
  m_turn.wait(lock, [&] { return m_nextToWrite == index || m_result != 0; });
  if (m_result != 0) return m_result;
  if (Cancelled()) return result::kOcrCancelled;
  if (!m_writer.AddPage(recognizer, static_cast<int>(index) + 1)) return result::kOcrWriteFailed;
  ++m_nextToWrite;
  m_turn.notify_all();
  return 0;
}

void ConversionRun::Fail(int code) {
  std::lock_guard lock(m_lock);
  if (m_result == 0) m_result = code;
  m_failed = true;
  m_turn.notify_all();
}
