/*
 * Renders one of three fixed A4 text pages with FreeType. Render makes a white raster at a clamped
 * resolution. TextPainter then lays out each block's words left to right, wrapping inside one-inch
 * margins and carrying the baseline from block to block. Each glyph's coverage darkens the pixels
 * beneath it.
 */
#include "scan/SamplePages.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace fenrowe {

namespace {
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
// A4 in inches: at 300 dpi the raster is 2481 by 3507 pixels.
constexpr double kPageWidthInches = 8.27;
constexpr double kPageHeightInches = 11.69;

struct TextBlock {
  const char* font;
  int points;
  const char* text;
};

// Render checks the index range before calling this.
const std::vector<TextBlock>& PageText(int index) {
  static const std::vector<TextBlock> pages[SamplePages::kPageCount] = {
      {{"DejaVuSans-Bold.ttf", 24, "Quarterly Report"},
       {"DejaVuSans.ttf", 14, "Sample page 1 of the virtual scanner"},
       {"DejaVuSerif.ttf", 12,
        "The quick brown fox jumps over the lazy dog. This page was scanned from the built-in "
        "sample set because the feeder was empty. Load your own paper with the control tool to "
        "scan real documents."},
       {"DejaVuSerif.ttf", 12,
        "Sales rose by 12 percent in the third quarter, while costs stayed flat. The new office "
        "opened on 4 September and now serves 250 customers every week."},
       {"DejaVuSans.ttf", 10, "Contact: office@example.org, telephone 0123 456 789."}},
      {{"DejaVuSans-Bold.ttf", 20, "Meeting Notes"},
       {"DejaVuSans.ttf", 18, "Large text of eighteen points."},
       {"DejaVuSans.ttf", 14, "Medium text of fourteen points for headings."},
       {"DejaVuSans.ttf", 11,
        "Body text of eleven points. Every scanner button starts its own job: save to a folder, "
        "send by e-mail, print, make a PDF or read the text with OCR."},
       {"DejaVuSerif.ttf", 9, "Small print of nine points: terms and conditions apply to all offers."}},
      {{"DejaVuSerif-Bold.ttf", 22, "Invoice 2024-117"},
       {"DejaVuSerif.ttf", 13, "Item one: paper, 500 sheets ..... 4.99"},
       {"DejaVuSerif.ttf", 13, "Item two: toner cartridge ..... 59.00"},
       {"DejaVuSerif.ttf", 13, "Item three: stapler ..... 12.50"},
       {"DejaVuSans-Bold.ttf", 16, "Total: 76.49"},
       {"DejaVuSans.ttf", 12, "Thank you for your order. Payment is due within thirty days."}},
  };
  return pages[index];
}

class TextPainter {
 public:
  // The margin and the first top edge are both dpi pixels, one inch.
  TextPainter(Raster& page, int dpi) : m_page(page), m_dpi(dpi), m_margin(dpi), m_y(dpi) {}

  bool Paragraph(FT_Library library, const TextBlock& block, std::string& error) {
    FT_Face face = nullptr;
    const std::string path = std::string(kFontFolder) + block.font;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
      error = "font not found: " + path;
      return false;
    }
    // The face is closed by its owner on every return from the block.
    std::unique_ptr<FT_FaceRec_, FT_Error (*)(FT_Face)> owner(face, FT_Done_Face);
    // Sizes are 26.6 fixed point: points times 64 in, shifted right by 6 back to whole pixels. 12
    // points at 300 dpi gives a 50-pixel em.
    FT_Set_Char_Size(face, 0, block.points * 64, static_cast<FT_UInt>(m_dpi), static_cast<FT_UInt>(m_dpi));
    const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    int x = m_margin;
    // Moves m_y from the block's top edge to its first baseline.
    m_y += ascender;
    for (const std::string& word : Words(block.text)) {
      const int width = WordWidth(face, word + " ");
      // A line wraps only when it already holds a word, so a word wider than the line stands alone
      // and its overrun is clipped in Glyph.
      if (x > m_margin && x + width > m_page.width - m_margin) x = m_margin, m_y += lineHeight;
      for (const char c : word + " ") x = Glyph(face, c, x);
    }
    // Drops to the bottom of the last line, then adds half a line of gap before the next block.
    m_y += lineHeight - ascender + lineHeight / 2;
    return true;
  }

 private:
  // Splits on single spaces and skips the empty pieces repeated spaces make; find returning npos
  // is clamped to the end.
  static std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    for (std::size_t start = 0; start < text.size();) {
      const auto end = std::min(text.find(' ', start), text.size());
      if (end > start) words.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return words;
  }

  static int WordWidth(FT_Face face, const std::string& word) {
    int width = 0;
    for (const char c : word) {
      // Characters that fail to load add no width.
      if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_DEFAULT) == 0)
        width += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return width;
  }

  int Glyph(FT_Face face, char c, int x) {
    if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0) return x;
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = m_y - glyph->bitmap_top + static_cast<int>(row);
      // Pixels outside the raster are skipped.
      if (y < 0 || y >= m_page.height) continue;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int px = x + glyph->bitmap_left + static_cast<int>(col);
        if (px < 0 || px >= m_page.width) continue;
        // pitch is the bitmap's row stride in bytes.
        const int coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col];
        std::uint8_t* p = m_page.Row(y) + static_cast<std::size_t>(px) * 3;
        // Scales each of the three channels by the uncovered share: coverage 255 gives black, and
        // coverage 128 on white gives 127.
        for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(p[k] * (255 - coverage) / 255);
      }
    }
    return x + static_cast<int>(glyph->advance.x >> 6);
  }

  Raster& m_page;
  int m_dpi;
  int m_margin;
  int m_y;
};
}  // namespace

std::optional<Raster> SamplePages::Render(int index, int dpi, std::string& error) {
  // 1200 becomes 600 and 30 becomes 50.
  dpi = std::clamp(dpi, 50, kMaxDpi);
  FT_Library library = nullptr;
  // Both a bad index and a FreeType start-up failure report the 1-based page number.
  if (index < 0 || index >= kPageCount || FT_Init_FreeType(&library) != 0) {
    error = "no sample page " + std::to_string(index + 1);
    return std::nullopt;
  }
  std::unique_ptr<FT_LibraryRec_, FT_Error (*)(FT_Library)> owner(library, FT_Done_FreeType);
  Raster page;
  // Filled with 255, which is white; Glyph writes three bytes per pixel.
  page.Allocate(static_cast<int>(kPageWidthInches * dpi), static_cast<int>(kPageHeightInches * dpi), 255);
  page.dpiX = page.dpiY = dpi;
  TextPainter painter(page, dpi);
  for (const TextBlock& block : PageText(index)) {
    if (!painter.Paragraph(library, block, error)) return std::nullopt;
  }
  return page;
}

}  // namespace fenrowe
