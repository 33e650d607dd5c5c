// Renders the page file of one side of a sheet from its source image, row by row, as a
// scanner would deliver it under the given options: the paper rectangle at the scan
// resolution, colour mode, brightness and contrast, threshold, mirror, rotation, invert and
// edge fill. RenderRow is const and may run on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/ImageWriter.h"
#include "imaging/Raster.h"
#include "scan/ScanOptions.h"

namespace fenrowe {

class PageRenderer {
 public:
  PageRenderer(const Raster& source, const ScanOptions& options);

  PageFormat Format() const { return m_format; }
  // The piece of paper the page shows, in inches, before rotation.
  double PaperWidth() const { return m_paperWidth; }
  double PaperHeight() const { return m_paperHeight; }
  // True when the sampled page holds (almost) no ink.
  bool IsBlank() const { return m_inkPerMille < 1; }
  int AutoThreshold() const { return m_threshold; }
  // `row` holds Format().width pixels of 3 bytes (colour) or 1 byte (grey, bilevel).
  void RenderRow(int y, std::uint8_t* row) const;

 private:
  struct Sample {
    bool inside;
    std::uint8_t r, g, b;
  };

  void MapGeometry();
  void BuildToneTable();
  void Analyse();
  // The page-frame point of an output pixel: mirror and rotation undone.
  void ToPage(int fx, int fy, int& px, int& py) const;
  Sample SourceAt(int px, int py) const;
  bool InMargin(int px, int py) const;
  static int Luma(int r, int g, int b) { return (r * 299 + g * 587 + b * 114) / 1000; }

  const Raster& m_source;
  ScanOptions m_options;
  PageFormat m_format;
  double m_paperWidth = 0;
  double m_paperHeight = 0;
  int m_pageWidth = 0;  // before rotation
  int m_pageHeight = 0;
  std::vector<int> m_sourceX;  // source column of each page column, -1 outside the source
  std::vector<int> m_sourceY;
  std::array<std::uint8_t, 256> m_tone{};
  int m_threshold = 128;
  int m_marginTop = 0, m_marginBottom = 0, m_marginLeft = 0, m_marginRight = 0;  // pixels
  std::array<std::uint8_t, 3> m_fill{255, 255, 255};
  int m_inkPerMille = 0;
};

}  // namespace fenrowe
