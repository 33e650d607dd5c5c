/*
 * Maps an output path to its document format. The file name is first reduced to its target name
 * when it carries the temporary suffix, and then its extension is compared without regard to case.
 */
#include "DocumentFormat.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "ReplacingFile.h"

std::string DocumentFileName(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::string target = ReplacingFile::TargetName(name, ReplacingFile::kTemporarySuffix);
  // An empty target means name is not a temporary name, so name is used as it stands.
  return target.empty() ? name : target;
}

std::optional<DocumentFormat> FormatFromPath(const std::string& path) {
  std::string extension = std::filesystem::path(DocumentFileName(path)).extension().string();
  // The extension is lowercased, so "Scan.PDF" gives ".pdf".
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".rtf") return DocumentFormat::kRtf;
  if (extension == ".xlsx") return DocumentFormat::kXlsx;
  if (extension == ".txt") return DocumentFormat::kTxt;
  if (extension == ".pdf") return DocumentFormat::kPdf;
  return std::nullopt;
}
