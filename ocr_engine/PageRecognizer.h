// One recogniser of the engine's pool: a Tesseract instance with the model of one language,
// used by one slot thread at a time. After Recognize succeeded it holds the page's results
// (and the page image, for the PDF renderer) until Clear.
#pragma once

#include <memory>
#include <string>

namespace tesseract {
class TessBaseAPI;
class ETEXT_DESC;
}  // namespace tesseract

class PageRecognizer {
 public:
  // Pages above this many pixels are refused before they are decoded.
  static constexpr long long kMaxPagePixels = 250'000'000;

  PageRecognizer();
  ~PageRecognizer();
  PageRecognizer(const PageRecognizer&) = delete;
  PageRecognizer& operator=(const PageRecognizer&) = delete;

  // Loads the model of language code from tessdata unless it is the one loaded; false when
  // Tesseract cannot load it.
  bool Prepare(const std::string& tessdata, const std::string& code);

  // Reads the page and recognises it; monitor carries progress and cancel. Returns one of the
  // engine's result codes: 0, kOcrPageUnreadable, kOcrPageTooLarge, kOcrEngineFailed (also
  // when the monitor cancelled it; the caller knows whether it asked to cancel).
  int Recognize(const std::string& pagePath, tesseract::ETEXT_DESC& monitor);

  tesseract::TessBaseAPI& Api() { return *m_api; }
  // The recognised text, UTF-8, lines ended by "\n", paragraphs separated by an empty line.
  std::string Text();
  // Drops the page's image and results; the model stays loaded.
  void Clear();

 private:
  std::unique_ptr<tesseract::TessBaseAPI> m_api;
  std::string m_loaded;  // tessdata + "\n" + code of the loaded model, empty when none
};
