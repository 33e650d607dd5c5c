// The PDF document that one print job sends: a sheet per page image, the image placed by
// PlaceImage, and the pages of PDF files copied as they stand. A JPEG page goes in as its file
// stands, placed by the page's drawing matrix; any other image is reduced to the printer's
// resolution and JPEG-encoded. Image data is read only while the document is written, one image
// at a time, straight into the job: memory stays bounded by a buffer, never an image. A document
// with PDF files among its pages is put together by qpdf, which holds one image at a time.
//
// Not thread-safe; one document per print job.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

#include "PrintFile.h"
#include "PrintLayout.h"
#include "output/image/ByteSink.h"
#include "output/image/PageImageStream.h"
#include "output/image/SheetPdf.h"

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
  int Sheets() const { return m_sheetCount; }

  // Writes the document into out and finishes it. Throws std::exception when a page image can
  // no longer be read or out fails.
  void Write(ByteSink& out);

 private:
  // A sheet of an image (or a white one), or the pages of a PDF file.
  struct Part {
    PdfSheet sheet;
    PrintFile file;
    int index = 0;        // the image of the file
    PdfPageImage image;   // what is sent: the JPEG file as it stands, or the image at its sent size
    int source = -1;      // a PDF file's pages: its place in m_sources
  };

  bool AddImage(const PrintFile& file, int index);
  bool AddPdf(const PrintFile& file);
  void AddWhiteSheet();
  void WriteSheets(ByteSink& out);
  void WriteWithPdfs(ByteSink& out);
  bool WriteImage(PdfWriter& pdf, int number, const Part& part);

  PrintSheet m_sheet;
  int m_printerDpi;
  int m_scanDpi;
  Log m_log;
  PageImageStream m_images;
  std::vector<Part> m_parts;
  std::vector<std::unique_ptr<QPDF>> m_sources;
  int m_sheetCount = 0;
};
