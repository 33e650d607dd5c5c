// Pieces of the print tests: page images of a known size and shade, printed PDFs read back
// (page count, and a page rendered with pdftoppm), and a prompt that answers as told.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PagePrinter.h"

enum class PageFormat { Jpeg, Tiff, Png };

// A page image of one grey shade; a TIFF gets `pages` pages.
bool MakePage(const std::string& path, PageFormat format, uint32_t width, uint32_t height, uint8_t shade = 60,
              int pages = 1, double dpi = 300);
// A PNG file whose header claims width x height pixels and which holds no real image data.
bool MakeHugePngHeader(const std::string& path, uint32_t width, uint32_t height);
bool WriteText(const std::string& path, const std::string& text);

int PdfPageCount(const std::string& path);
// The data of the first image drawn on page (from 1) as the PDF stores it; empty when none.
std::string PageImageData(const std::string& path, int page);

struct Rendered {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;
};
// Page (from 1) of the PDF rendered at dpi in grey; empty when pdftoppm fails.
Rendered RenderPage(const std::string& pdf, int page, int dpi);

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive; all 0 when none
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};
// The smallest box holding every pixel darker than threshold.
Box DarkBox(const Rendered& page, uint8_t threshold = 160);

class AnsweringPrompt : public PrintPromptPort {
 public:
  explicit AnsweringPrompt(int answer) : m_answer(answer) {}
  int AskDeleteAfterPrint() override {
    ++asked;
    return m_answer;
  }
  int asked = 0;

 private:
  int m_answer;
};

struct LogLines {
  std::vector<std::string> lines;
  bool Contains(const std::string& part) const;
};
PrintSession SessionFor(PrintPromptPort* prompt, LogLines& log);
