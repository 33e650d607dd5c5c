// The formats of the documents a conversion writes, as the output path names them.
#pragma once

#include <optional>
#include <string>

enum class DocumentFormat { kRtf, kXlsx, kTxt, kPdf };

// The document's own file name: that of path, or of its target when path is a temporary name
// that the caller reserved beside its output ("x.pdf.<stamp>-NNNNNN.part").
std::string DocumentFileName(const std::string& path);
// The format named by the document's extension ("rtf", "xlsx", "txt", "pdf", any case).
std::optional<DocumentFormat> FormatFromPath(const std::string& path);
