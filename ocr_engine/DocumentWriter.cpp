/*
 * Builds the writer for one format on the partial file. Only the PDF writer takes the title and
 * the tessdata folder.
 */
#include "DocumentWriter.h"

#include "PdfDocument.h"
#include "RtfDocument.h"
#include "TextDocument.h"
#include "XlsxDocument.h"

std::unique_ptr<DocumentWriter> MakeDocumentWriter(DocumentFormat format, const std::string& partialPath,
                                                   const std::string& title, const std::string& tessdata) {
  switch (format) {
    case DocumentFormat::kRtf: return std::make_unique<RtfDocument>(partialPath);
    case DocumentFormat::kXlsx: return std::make_unique<XlsxDocument>(partialPath);
    case DocumentFormat::kTxt: return std::make_unique<TextDocument>(partialPath);
    case DocumentFormat::kPdf: return std::make_unique<PdfDocument>(partialPath, title, tessdata);
  }
  // Reached only by a value outside the four enumerators, and callers then get a null writer.
  return nullptr;
}
