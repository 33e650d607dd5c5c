#include "DocumentWriter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "PdfDocument.h"
#include "ReplacingFile.h"
#include "RtfDocument.h"
#include "TextDocument.h"
#include "XlsxDocument.h"

std::string DocumentFileName(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::string target = ReplacingFile::TargetName(name, ReplacingFile::kTemporarySuffix);
  return target.empty() ? name : target;
}

std::optional<DocumentFormat> FormatFromPath(const std::string& path) {
  std::string extension = std::filesystem::path(DocumentFileName(path)).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".rtf") return DocumentFormat::kRtf;
  if (extension == ".xlsx") return DocumentFormat::kXlsx;
  if (extension == ".txt") return DocumentFormat::kTxt;
  if (extension == ".pdf") return DocumentFormat::kPdf;
  return std::nullopt;
}

std::unique_ptr<DocumentWriter> MakeDocumentWriter(DocumentFormat format, const std::string& partialPath,
                                                   const std::string& title, const std::string& tessdata) {
  switch (format) {
    case DocumentFormat::kRtf: return std::make_unique<RtfDocument>(partialPath);
    case DocumentFormat::kXlsx: return std::make_unique<XlsxDocument>(partialPath);
    case DocumentFormat::kTxt: return std::make_unique<TextDocument>(partialPath);
    case DocumentFormat::kPdf: return std::make_unique<PdfDocument>(partialPath, title, tessdata);
  }
  return nullptr;
}
