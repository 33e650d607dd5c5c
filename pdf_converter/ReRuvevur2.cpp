// The converter's exports. The page list is the library's one state; a lock keeps it whole
// should two threads ever call in at once.
#include "ReRuvevur2.h"

#include <mutex>
#include <string>
#include <vector>

#include "PdfBuilder.h"

namespace {

std::mutex g_listLock;
std::vector<std::string> g_pages;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int ClearConvert(int) {
  std::lock_guard lock(g_listLock);
  g_pages.clear();
  return kPdfOk;
}

__attribute__((visibility("default"))) int AddFileToPDFList(const char* imagePath) {
  if (!imagePath || !*imagePath) return kPdfBadArgument;
  try {
    std::lock_guard lock(g_listLock);
    g_pages.emplace_back(imagePath);
  } catch (...) {
    return kPdfBadArgument;
  }
  return kPdfOk;
}

__attribute__((visibility("default"))) int ConvertToPDF(const char* outputPath, int jpegQuality) {
  if (!outputPath) return kPdfBadArgument;
  std::vector<std::string> pages;
  try {
    std::lock_guard lock(g_listLock);
    pages = g_pages;
  } catch (...) {
    return kPdfWriteFailed;
  }
  return PdfBuilder::Write(pages, outputPath, jpegQuality);
}

}  // extern "C"
