/*
 * Tests of MakeJobOptions, which turns a stored job built with JobBuilder into JobOptions: format
 * and TIFF compression matched from their captions, save folder, text layer, application and
 * resolution. Its third argument is the model's maximum resolution, with 0 meaning no limit, and
 * its fourth is the pictures folder. Most tests use TwoLanguageCaptions; one uses
 * DamagedLanguageCaptions to show that a broken caption table cannot change the outcome.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "OutputTestKit.h"
#include "output/core/JobOptions.h"

namespace {

// Each case runs with its own LogCapture so the log check sees only that case's lines.
TEST(JobOptions, TheFormatIsMatchedInEveryLanguageAndAnUnknownOneIsJpg) {
  struct Case {
    std::u16string caption;
    OutputFormat format;
  };
  const Case cases[] = {
      {u"JPG", OutputFormat::kJpg},      {u"BMP", OutputFormat::kBmp},
      {u"PNG-Bild", OutputFormat::kPng},  // another shipped language's caption
      {u"TIFF", OutputFormat::kTiff},    {u"Mehrseitiges TIFF", OutputFormat::kMultiTiff},
      {u"PDF", OutputFormat::kPdf},      {u"Multi-page PDF", OutputFormat::kMultiPdf},
      {u"RTF", OutputFormat::kRtf},      {u"XLSX", OutputFormat::kXlsx},
      {u"TXT", OutputFormat::kTxt},      {u"jpg", OutputFormat::kJpg},  // typed by hand: captions match exactly
      {u"", OutputFormat::kJpg},
  };
  const TwoLanguageCaptions captions;
  for (const Case& c : cases) {
    LogCapture log;
    const JobOptions options = MakeJobOptions(JobBuilder().Format(c.caption).Build(), captions, 0, u"/p");
    EXPECT_EQ(options.format, c.format) << U8(c.caption);
    // Only the empty caption and the lowercase "jpg" are unknown; they fall back to JPG and are
    // logged. "JPG" itself is matched, so nothing is logged for it.
    const bool known = !c.caption.empty() && c.caption != u"jpg";
    EXPECT_EQ(log.Contains("\"" + U8(c.caption) + "\": the job saves JPG"), !known) << U8(c.caption);
  }
}

// A compression caption that matches nothing gives nullopt instead of a default compression.
TEST(JobOptions, TheTiffCompressionIsMatchedInEveryLanguage) {
  struct Case {
    std::u16string caption;
    std::optional<TiffCompression> compression;
  };
  const Case cases[] = {
      {u"None", TiffCompression::None},
      {u"Keine", TiffCompression::None},
      {u"LZW", TiffCompression::Lzw},
      {u"JPEG", TiffCompression::Jpeg},
      {u"JPEG-Kompression", TiffCompression::Jpeg},
      {u"Zip", std::nullopt},
      {u"", std::nullopt},
  };
  const TwoLanguageCaptions captions;
  for (const Case& c : cases)
    EXPECT_EQ(MakeJobOptions(JobBuilder().Compression(c.caption).Build(), captions, 0, {}).compression, c.compression)
        << U8(c.caption);
}

// What a language file that cannot be read leaves: no caption at all, or one in a wrong slot.
class DamagedLanguageCaptions : public CFormatCaptions {
 public:
  explicit DamagedLanguageCaptions(bool swapped) : m_swapped(swapped) {}

 protected:
  std::u16string CurrentCaption(int slot) const override {
    if (!m_swapped) return u"";
    return slot == kSlotFormatJpg ? u"PDF" : slot == kSlotCompressionLzw ? u"None" : u"";
  }
  std::vector<std::u16string> ShippedCaptions(int slot) const override { return {CurrentCaption(slot)}; }

 private:
  bool m_swapped;
};

// Under either kind of damage every case must still give its expected result: "PDF" stays PDF even
// though the table puts it at the JPG slot. The same holds for the cases written in non-ASCII
// captions.
TEST(JobOptions, ADamagedLanguageFileNeverChangesWhatAJobMakes) {
  struct Case {
    std::u16string format;
    std::u16string compression;
    OutputFormat expectedFormat;
    TiffCompression expectedCompression;
  };
  const Case cases[] = {
      {u"PDF", u"None", OutputFormat::kPdf, TiffCompression::None},
      {u"Multi-page PDF", u"LZW", OutputFormat::kMultiPdf, TiffCompression::Lzw},
      {u"Mehrseitiges TIFF", u"Keine", OutputFormat::kMultiTiff, TiffCompression::None},
      {u"\u591A\u9875 PDF", u"\u4E0D\u538B\u7F29", OutputFormat::kMultiPdf, TiffCompression::None},
      {u"TIFF", u"JPEG", OutputFormat::kTiff, TiffCompression::Jpeg},
  };
  for (const bool swapped : {false, true}) {
    const DamagedLanguageCaptions captions(swapped);
    for (const Case& c : cases) {
      const JobOptions options =
          MakeJobOptions(JobBuilder().Format(c.format).Compression(c.compression).Build(), captions, 0, {});
      EXPECT_EQ(options.format, c.expectedFormat) << U8(c.format) << (swapped ? " swapped" : " empty");
      EXPECT_EQ(options.compression, c.expectedCompression) << U8(c.compression) << (swapped ? " swapped" : " empty");
    }
  }
}

// An empty stored folder becomes the pictures folder with exactly one trailing slash, so "//"
// becomes "/" and "/" stays "/". A stored folder is kept unchanged.
TEST(JobOptions, AnEmptySaveFolderIsThePicturesFolder) {
  struct Case {
    std::string stored;
    std::u16string pictures;
    std::u16string expected;
  };
  const Case cases[] = {
      {"/srv/scans", u"/home/u/Pictures", u"/srv/scans"},  // a stored folder stays as it stands
      {"", u"/home/u/Pictures", u"/home/u/Pictures/"},
      {"", u"/home/u/Pictures//", u"/home/u/Pictures/"},
      {"", u"/", u"/"},
      {"", u"", u""},  // neither is known: the job cannot save
  };
  const TwoLanguageCaptions captions;
  for (const Case& c : cases)
    EXPECT_EQ(MakeJobOptions(JobBuilder().Folder(c.stored).Build(), captions, 0, c.pictures).saveFolder, c.expected)
        << c.stored << " / " << U8(c.pictures);
}

// The output step reads these alone: a PDF gets its text layer for the OCR destination too.
TEST(JobOptions, TheTextLayerFollowsTheStoredFlagOrTheOcrDestination) {
  // The text layer is on when the stored flag is set or the destination is kDestOcr; the
  // application path is copied unchanged.
  const struct {
    ScanDestination destination;
    bool stored;
    bool expected;
  } cases[] = {{kDestFolder, false, false}, {kDestFolder, true, true}, {kDestOcr, false, true}, {kDestPdf, true, true}};
  const TwoLanguageCaptions captions;
  for (const auto& c : cases) {
    const ButtonCfg job = JobBuilder().Destination(c.destination).OcrText(c.stored).Application("/usr/bin/viewer").Build();
    const JobOptions options = MakeJobOptions(job, captions, 0, u"/p");
    EXPECT_EQ(options.ocrText, c.expected) << c.destination << " " << c.stored;
    EXPECT_EQ(options.application, u"/usr/bin/viewer");
  }
}

// The stored resolution is capped at the maximum: 1200 with a maximum of 600 gives 600. With a
// maximum of 0, 1200 is kept.
TEST(JobOptions, TheResolutionIsLimitedToTheModels) {
  struct Case {
    int stored;
    int maximum;
    int expected;
  };
  const Case cases[] = {{300, 600, 300}, {600, 600, 600}, {1200, 600, 600}, {2400, 2400, 2400}, {1200, 0, 1200}};
  const TwoLanguageCaptions captions;
  for (const Case& c : cases) {
    ButtonCfg job = JobBuilder().Build();
    job.nScanResolution = c.stored;
    EXPECT_EQ(MakeJobOptions(job, captions, c.maximum, {}).resolution, c.expected)
        << c.stored << " at most " << c.maximum;
  }
}

}  // namespace
