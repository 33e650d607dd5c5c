// The PDF document that one print job sends: a sheet per page image, the image placed by
// PlaceImage, and the pages of PDF files copied as they stand. A JPEG page goes in as its file
// stands; any other image is reduced to the printer's resolution and JPEG-encoded. Image data
// is read only while the document is written, one image at a time, so memory stays bounded by
// one compressed image, never a full bitmap.
//
// Not thread-safe; one document per print job.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>

#include "PrintFile.h"
#include "PrintLayout.h"

class PrintImageProvider;

class PrintDocument {
 public:
  using Log = std::function<void(int level, const std::string& line)>;

  PrintDocument(const PrintSheet& sheet, int printerDpi, int scanDpi, Log log);
  ~PrintDocument();
  PrintDocument(const PrintDocument&) = delete;
  PrintDocument& operator=(const PrintDocument&) = delete;

  // Adds the file's sheets: false (and white sheets, one for an image file, one for a PDF) when
  // it cannot be read or an image is too large; such a file was not printed.
  bool Add(const PrintFile& file);
  int Sheets() const { return m_sheets; }

  // Writes the document into out and finishes it. Throws std::exception when a page image can
  // no longer be read or out fails.
  void Write(Pipeline& out);

 private:
  bool AddImage(const PrintFile& file, int index);
  bool AddPdf(const PrintFile& file);
  void AddSheet(const std::string& content, QPDFObjectHandle resources);

  PrintSheet m_sheet;
  int m_printerDpi;
  int m_scanDpi;
  Log m_log;
  QPDF m_pdf;
  std::shared_ptr<PrintImageProvider> m_provider;
  std::vector<std::unique_ptr<QPDF>> m_sources;
  int m_sheets = 0;  // the copied PDFs, read again at write time
};
