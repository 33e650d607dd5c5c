#include "DocumentFormat.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

std::optional<DocumentFormat> FormatFromPath(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".rtf") return DocumentFormat::kRtf;
  if (extension == ".xlsx") return DocumentFormat::kXlsx;
  if (extension == ".txt") return DocumentFormat::kTxt;
  if (extension == ".pdf") return DocumentFormat::kPdf;
  return std::nullopt;
}

const char* FormatExtension(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::kRtf: return "rtf";
    case DocumentFormat::kXlsx: return "xlsx";
    case DocumentFormat::kTxt: return "txt";
    case DocumentFormat::kPdf: return "pdf";
  }
  return "";
}
