// The formats of the documents a conversion writes, as the output path names them.
#pragma once

#include <optional>
#include <string>

enum class DocumentFormat { kRtf, kXlsx, kTxt, kPdf };

// The format named by the path's extension ("rtf", "xlsx", "txt", "pdf", any case).
std::optional<DocumentFormat> FormatFromPath(const std::string& path);
// The extension the partial file of a format needs.
const char* FormatExtension(DocumentFormat format);
