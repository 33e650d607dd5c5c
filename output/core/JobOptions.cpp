/*
 * Turns a job's stored settings into JobOptions once, at job start. The stored format and
 * compression captions are matched first against the built-in shipped captions, then against the
 * program's language files. The winning slot is then mapped to an enum. Folders get exactly one
 * trailing slash, and the resolution is capped by the model's maximum. A format caption that
 * matches nothing becomes JPG with a warning, while an unmatched compression caption leaves no
 * compression.
 */
#include "output/core/JobOptions.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

#include "TextConvert.h"
#include "output/core/ShippedFormatCaptions.h"
#include "platform/core/ProgramLog.h"

namespace {

struct FormatOfSlot {
  int slot;
  OutputFormat format;
};

// In the order a stored caption is tried: should two languages share a caption, the earlier
// slot wins.
constexpr FormatOfSlot kFormats[] = {
    {kSlotFormatPdf, OutputFormat::kPdf},
    {kSlotFormatMultiPdf, OutputFormat::kMultiPdf},
    {kSlotFormatJpg, OutputFormat::kJpg},
    {kSlotFormatBmp, OutputFormat::kBmp},
    {kSlotFormatPng, OutputFormat::kPng},
    {kSlotFormatTiff, OutputFormat::kTiff},
    {kSlotFormatMultiTiff, OutputFormat::kMultiTiff},
    {kSlotFormatXlsx, OutputFormat::kXlsx},
    {kSlotFormatRtf, OutputFormat::kRtf},
    {kSlotFormatTxt, OutputFormat::kTxt},
};

// The slot numbers of kFormats in the same order, because both matchers take a span of slots and
// try them in that order.
constexpr std::array kFormatSlots = [] {
  std::array<int, std::size(kFormats)> slots{};
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = kFormats[i].slot;
  return slots;
}();

// The shipped captions first: a language file, damaged or replaced, may give a slot another
// caption, never a stored caption another meaning. A caption that no shipped language has is
// looked for in the program's language files as they stand.
int MatchStoredCaption(const std::u16string& caption, std::span<const int> slots, const CFormatCaptions& captions) {
  const int shipped = MatchShippedCaption(caption, slots);
  return shipped >= 0 ? shipped : captions.Match(caption, slots);
}

OutputFormat FormatOf(const ButtonCfg& job, const CFormatCaptions& captions) {
  // Any slot not listed in kFormats, including no match at all, falls through the loop to the JPG
  // fallback.
  const int slot = MatchStoredCaption(job.szFileFormat, kFormatSlots, captions);
  for (const FormatOfSlot& known : kFormats)
    if (known.slot == slot) return known.format;
  LogLine(LOG_WARN, "unknown file format \"%s\": the job saves JPG", WideToUtf8(job.szFileFormat).c_str());
  return OutputFormat::kJpg;
}

std::optional<TiffCompression> CompressionOf(const ButtonCfg& job, const CFormatCaptions& captions) {
  static constexpr int kCompressionSlots[] = {kSlotCompressionNone, kSlotCompressionJpeg, kSlotCompressionLzw};
  // A caption that names none of the three compression slots yields nullopt rather than a default
  // compression.
  switch (MatchStoredCaption(job.szCompressionOption, kCompressionSlots, captions)) {
    case kSlotCompressionNone: return TiffCompression::None;
    case kSlotCompressionJpeg: return TiffCompression::Jpeg;
    case kSlotCompressionLzw: return TiffCompression::Lzw;
    default: return std::nullopt;
  }
}

// Collapses any run of trailing slashes to one, or adds one if there is none: "/a/b//" gives
// "/a/b/" and "/a/b" gives "/a/b/". "/" stays "/" because the loop always keeps one character. An
// empty folder stays empty, so an unknown folder remains unknown.
std::u16string WithSlash(std::u16string folder) {
  if (folder.empty()) return folder;
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  if (folder.back() != u'/') folder += u'/';
  return folder;
}

}  // namespace

JobOptions MakeJobOptions(const ButtonCfg& job, const CFormatCaptions& captions, int maxResolution,
                          const std::u16string& picturesFolder, const std::u16string& documentsFolder) {
  JobOptions options;
  options.format = FormatOf(job, captions);
  options.compression = CompressionOf(job, captions);
  options.fallbackFolder = WithSlash(picturesFolder);
  options.lastResortFolder = WithSlash(documentsFolder);
  // A first character of zero means no folder was stored, and the normalised pictures folder is
  // used instead. A stored folder is kept exactly as written, without slash normalising.
  options.saveFolder = job.szSaveFolder[0] != u'\0' ? std::u16string(job.szSaveFolder) : options.fallbackFolder;
  // Example: a stored 1200 with maxResolution 600 gives 600, while maxResolution 0 or below keeps
  // 1200.
  options.resolution = maxResolution > 0 ? std::min(job.nScanResolution, maxResolution) : job.nScanResolution;
  options.fileNameTemplate = job.szFileNameTemplate;
  options.overwrite = job.bOverWrite != 0;
  options.openFolder = job.bOpenfile != 0;
  options.openImage = job.bOpenImage != 0;
  options.continuous = job.bContinuousScan != 0;
  options.printer = job.szPrinterName;
  options.ocrLanguage = WideToAnsi(job.szOCRLanguage);
  options.destination = job.m_nScanTo;
  // The OCR destination forces a text layer even when bOCRText is off.
  options.ocrText = job.bOCRText != 0 || job.m_nScanTo == kDestOcr;
  options.application = job.szApplication;
  return options;
}

const char16_t* FinalPageExtension(OutputFormat format) {
  switch (format) {
    case OutputFormat::kJpg: return u"jpg";
    case OutputFormat::kBmp: return u"bmp";
    case OutputFormat::kPng: return u"png";
    default: return nullptr;
  }
}
