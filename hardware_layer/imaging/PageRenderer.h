// Renders the page file of one side of a sheet from its source image, row by row, as a
// scanner would deliver it under the given options: the paper rectangle at the scan
// resolution, colour mode, brightness and contrast, threshold, mirror, rotation, invert and
// edge fill. The source is read from its top in one or two passes: when the page's rows leave
// in the source's order and nothing about the page has to be known first, one pass streams it;
// otherwise a first pass analyses the page (and keeps it at the scan resolution when its rows
// leave in another order) and the rows come from that or from a second reading of the source.
// A renderer belongs to one thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/ImageWriter.h"
#include "imaging/Raster.h"
#include "imaging/RowReader.h"
#include "scan/ScanOptions.h"

namespace fenrowe {

class PageRenderer {
 public:
  // `analyse`: the caller wants IsBlank() even where the page's look changes none of its pixels.
  PageRenderer(const ImageSize& source, const ScanOptions& options, bool analyse);

  PageFormat Format() const { return m_format; }
  // The piece of paper the page shows, in inches, before rotation.
  double PaperWidth() const { return m_paperWidth; }
  double PaperHeight() const { return m_paperHeight; }
  // A first pass over the source comes before the first row.
  bool NeedsFirstPass() const { return m_analyse || !m_streaming; }
  // The second pass reads the source again (not when the first pass kept the page).
  bool NeedsSecondPass() const { return m_streaming; }
  // Memory held between the passes: the page at the scan resolution when it is kept.
  std::size_t HeldBytes() const;
  // Reads the source from its top; false with `error` set when it is damaged or `stop` is set.
  bool FirstPass(RowReader& source, const std::atomic<bool>& stop, std::string& error);
  // Valid after the first pass. True when the sampled page holds (almost) no ink.
  bool IsBlank() const { return m_inkPerMille < 1; }
  int AutoThreshold() const { return m_threshold; }
  // Starts the rows; `source` is read from its top again (null when the second pass reads nothing).
  // The reader must outlive the rows.
  void BeginRows(RowReader* source);
  // The next row, Format().width pixels of 3 bytes (colour) or 1 byte (grey, bilevel);
  // false with `error` set when the source turns out damaged.
  bool NextRow(std::uint8_t* row, std::string& error);

 private:
  void MapGeometry(const ImageSize& source);
  void BuildToneTables();
  void Sample(const std::uint8_t* pageRow, std::array<long long, 256>& histogram, long long& samples) const;
  void Settle(const std::array<long long, 256>& histogram, long long samples);
  // The page-frame row `py` (mirror and rotation not applied) from the source, into `out`.
  bool PageRow(RowReader& source, int py, std::uint8_t* out, std::string& error);
  void ResampleRow(const std::uint8_t* sourceRow, std::uint8_t* out) const;
  void EmitStreamed(const std::uint8_t* pageRow, std::uint8_t* row) const;
  void EmitFromPage(int y, std::uint8_t* row) const;
  void FillRow(std::uint8_t* row) const;
  void FillSides(std::uint8_t* row) const;
  void EmitPixel(const std::uint8_t* p, std::uint8_t* out, int x) const;
  bool InMargin(int px, int py) const;
  static int Luma(int r, int g, int b) { return (r * 299 + g * 587 + b * 114) / 1000; }

  ScanOptions m_options;
  PageFormat m_format;
  bool m_analyse = false;
  bool m_streaming = false;  // page rows leave in the source's order
  double m_paperWidth = 0;
  double m_paperHeight = 0;
  int m_pageWidth = 0;  // before rotation
  int m_pageHeight = 0;
  int m_sourceWidth = 0;
  std::vector<int> m_sourceX;  // source column of each page column, -1 outside the source
  std::vector<int> m_sourceY;
  int m_copyFrom = -1;  // page columns [m_copyFrom, m_copyTo) are source columns in a run
  int m_copyTo = -1;
  std::array<std::uint8_t, 256> m_tone{};
  std::array<std::uint8_t, 256> m_colourOut{};  // a tone-mapped level, inverted when asked
  std::array<std::uint8_t, 256> m_greyOut{};    // a luma's grey or bilevel output
  bool m_toneIdentity = false;
  int m_threshold = 128;
  int m_marginTop = 0, m_marginBottom = 0, m_marginLeft = 0, m_marginRight = 0;  // pixels
  std::array<std::uint8_t, 3> m_fill{255, 255, 255};
  int m_inkPerMille = 0;

  // Reading state.
  RowReader* m_source = nullptr;
  int m_sourceRowsRead = 0;
  int m_pageRowY = -1;  // source row held in m_pageRow, -1 = none yet
  int m_nextY = 0;
  std::vector<std::uint8_t> m_sourceRow;
  std::vector<std::uint8_t> m_pageRow;
  Raster m_page;  // the whole page, when its rows leave in another order
};

}  // namespace fenrowe
