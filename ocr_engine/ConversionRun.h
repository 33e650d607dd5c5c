// One conversion's work: the queued pages recognised by one slot thread per recogniser (up to
// four at once), each page handed to the document writer in list order.
//
// Threads: Run blocks the calling thread until every slot thread has ended. The progress
// callback is called from the slot threads, possibly at the same time from several, with
// (percent of the page 0..100, page number 1.., number of pages of the conversion, slot 0..3):
// 0 when a slot starts a page, Tesseract's progress while it recognises it, 100 once the page
// is in the document, and (0, page 0) when the slot found no page left: its last page is done,
// which a caller that counts a slot's page as done when the slot moves to another sees. The
// cancel flag is read while pages are recognised; once it is set no
// page is started, the running ones stop at their next word and Run returns kOcrCancelled.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "ZvOCRSDK.h"

class DocumentWriter;
class PageRecognizer;

class ConversionRun {
 public:
  struct Settings {
    std::string tessdata;
    std::string languageCode;
    OCRProgressCallback progress = nullptr;
    const std::atomic<bool>* cancel = nullptr;
  };

  ConversionRun(const std::vector<std::string>& pages, DocumentWriter& writer, Settings settings);

  // Recognises with one slot per recogniser (at most one per page) and completes the document;
  // returns 0 or the first failure's result code.
  int Run(const std::vector<PageRecognizer*>& recognizers);

  bool Cancelled() const { return m_settings.cancel && m_settings.cancel->load(); }
  // Cancelled, or a page failed: the pages being recognised are not needed any more.
  bool ShouldStop() const { return Cancelled() || m_failed.load(); }
  void Report(int slot, int pageNumber, int percent);

 private:
  void SlotLoop(int slot, PageRecognizer& recognizer);
  int RecognizeInSlot(int slot, PageRecognizer& recognizer, std::size_t index);
  int WriteInTurn(PageRecognizer& recognizer, std::size_t index);
  void Fail(int code);

  const std::vector<std::string>& m_pages;
  DocumentWriter& m_writer;
  const Settings m_settings;
  std::atomic<std::size_t> m_nextPage{0};
  std::atomic<bool> m_failed{false};

  std::mutex m_lock;  // guards the members below and serialises the writer
  std::condition_variable m_turn;
  std::size_t m_nextToWrite = 0;
  int m_result = 0;
};
