#include "PageRecognizer.h"

#include <allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include "EngineLog.h"
#include "ResultCodes.h"

namespace {

// Scanners write their resolution into the page; Tesseract takes a page without one as 70 dpi
// and recognises it badly. Pages of scanners are 300 dpi far more often than not.
constexpr int kAssumedDpi = 300;

struct PixDeleter {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};

// The recogniser reads an 8-bit page; a colour page decoded whole would be held at 32 bits a
// pixel, twice over once SetImage has copied it (35 MB each for A4 at 300 dpi). A JPEG page is
// decoded straight to its luminance. The PDF renderer embeds a JPEG page from its file, so its
// colours stay; other formats keep their decoded image, which the renderer may draw from.
Pix* ReadPage(const std::string& path, l_int32 format) {
  if (format == IFF_JFIF_JPEG) {
    if (Pix* grey = pixReadJpeg(path.c_str(), 0, 1, nullptr, L_JPEG_READ_LUMINANCE)) {
      pixSetInputFormat(grey, IFF_JFIF_JPEG);
      return grey;
    }
  }
  return pixRead(path.c_str());
}

}  // namespace

PageRecognizer::PageRecognizer() : m_api(std::make_unique<tesseract::TessBaseAPI>()) {}

PageRecognizer::~PageRecognizer() { m_api->End(); }

bool PageRecognizer::Prepare(const std::string& tessdata, const std::string& code) {
  const std::string wanted = tessdata + "\n" + code;
  if (m_loaded == wanted) return true;
  m_loaded.clear();
  if (m_api->Init(tessdata.c_str(), code.c_str(), tesseract::OEM_DEFAULT) != 0) {
    EngineLog("cannot load the language data \"%s\" from %s", code.c_str(), tessdata.c_str());
    return false;
  }
  m_loaded = wanted;
  return true;
}

int PageRecognizer::Recognize(const std::string& pagePath, tesseract::ETEXT_DESC& monitor) {
  l_int32 format = 0, width = 0, height = 0, bitsPerSample = 0, samples = 0, colormap = 0;
  if (pixReadHeader(pagePath.c_str(), &format, &width, &height, &bitsPerSample, &samples, &colormap) != 0) {
    EngineLog("cannot read the page image %s", pagePath.c_str());
    return result::kOcrPageUnreadable;
  }
  if (static_cast<long long>(width) * height > kMaxPagePixels) {
    EngineLog("page image %s of %d x %d pixels refused: more than %lld pixels", pagePath.c_str(), width, height,
              kMaxPagePixels);
    return result::kOcrPageTooLarge;
  }
  std::unique_ptr<Pix, PixDeleter> pix(ReadPage(pagePath, format));
  if (!pix) {
    EngineLog("cannot decode the page image %s", pagePath.c_str());
    return result::kOcrPageUnreadable;
  }
  if (pixGetXRes(pix.get()) <= 0 || pixGetYRes(pix.get()) <= 0) pixSetResolution(pix.get(), kAssumedDpi, kAssumedDpi);
  // SetImage copies the page and is enough for the PDF renderer; the input name lets the
  // renderer embed a JPEG page's own bytes.
  m_api->SetImage(pix.get());
  m_api->SetInputName(pagePath.c_str());
  pix.reset();
  if (m_api->Recognize(&monitor) != 0) return result::kOcrEngineFailed;
  return result::kOk;
}

std::string PageRecognizer::Text() {
  std::unique_ptr<char[]> text(m_api->GetUTF8Text());
  return text ? std::string(text.get()) : std::string();
}

void PageRecognizer::Clear() { m_api->Clear(); }
