#include "imaging/PdfLoneJpeg.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <stdexcept>
#include <vector>

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "imaging/ImageReader.h"
#include "imaging/PdfPageChannel.h"

namespace fenrowe {

namespace {
constexpr double kPointsPerInch = 72;
// How far the image's corners may lie from the page's, in points: well under a pixel at the
// finest resolution a PDF page is rendered at.
constexpr double kCornerTolerance = 0.05;
// A page that only draws one image needs a few dozen bytes of content: past these it is no lone
// image and poppler renders it. Past the second bound (or an object stream past the third) the
// file is refused: no page needs that much, and qpdf would hold a stream inflating without end.
constexpr std::size_t kMaxLoneImageContentBytes = 64u << 10;
constexpr std::size_t kMaxContentBytes = 256u << 20;
constexpr std::size_t kMaxObjectStreamBytes = 64u << 20;

enum class Decoded { Whole, Longer, PastLimit, Damaged };

// Keeps the first `keep` bytes of what passes and counts the rest; gives up past `limit`.
class BoundedData : public Pipeline {
 public:
  BoundedData(std::string& data, std::size_t keep, std::size_t limit)
      : Pipeline("bounded data", nullptr), m_data(data), m_keep(keep), m_limit(limit) {}
  void write(unsigned char const* data, size_t length) override {
    if (length > m_limit - m_passed) {
      m_pastLimit = true;
      throw std::length_error("stream data past its limit");
    }
    m_passed += length;
    if (m_data.size() < m_keep)
      m_data.append(reinterpret_cast<const char*>(data), std::min(length, m_keep - m_data.size()));
  }
  void finish() override {}
  bool PastLimit() const { return m_pastLimit; }
  bool Kept() const { return m_passed <= m_keep; }

 private:
  std::string& m_data;
  std::size_t m_keep;
  std::size_t m_limit;
  std::size_t m_passed = 0;
  bool m_pastLimit = false;
};

// Passes the stream's decoded data on to `pipe`: Whole when all of it went.
Decoded PipeBounded(QPDFObjectHandle stream, BoundedData& pipe) {
  if (!stream.isStream()) return Decoded::Damaged;
  bool filtered = false;
  // Told that it will be retried, qpdf does not pipe the raw data after a failed decoding.
  const bool piped = stream.pipeStreamData(&pipe, &filtered, 0, qpdf_dl_generalized, true, true);
  if (pipe.PastLimit()) return Decoded::PastLimit;
  return piped && filtered ? Decoded::Whole : Decoded::Damaged;
}

// Whether every object stream inflates within its bound: qpdf inflates an object stream whole
// to take one object out of it.
bool ObjectStreamsBounded(QPDF& pdf) {
  std::set<int> streams;
  for (const auto& [object, entry] : pdf.getXRefTable()) {
    if (entry.getType() == 2) streams.insert(entry.getObjStreamNumber());
  }
  for (int number : streams) {
    std::string none;
    BoundedData pipe(none, 0, kMaxObjectStreamBytes);
    if (PipeBounded(pdf.getObjectByID(number, 0), pipe) == Decoded::PastLimit) return false;
  }
  return true;
}

// The page's content, which may be split over several streams, as far as a lone image needs.
Decoded ReadContents(QPDFPageObjectHelper& page, std::string& content) {
  QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
  const std::vector<QPDFObjectHandle> streams =
      contents.isArray() ? contents.getArrayAsVector() : std::vector<QPDFObjectHandle>{contents};
  BoundedData pipe(content, kMaxLoneImageContentBytes, kMaxContentBytes);
  for (const auto& stream : streams) {
    const Decoded read = PipeBounded(stream, pipe);
    if (read != Decoded::Whole) return read;
    // Streams of one content are joined by white space, as in the content of one stream.
    content += '\n';
  }
  return pipe.Kept() ? Decoded::Whole : Decoded::Longer;
}

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // `m` applied first, then this.
  Matrix After(const Matrix& m) const {
    return {m.a * a + m.b * c, m.a * b + m.b * d, m.c * a + m.d * c,
            m.c * b + m.d * d, m.e * a + m.f * c + e, m.e * b + m.f * d + f};
  }
  void Apply(double x, double y, double& outX, double& outY) const {
    outX = a * x + c * y + e;
    outY = b * x + d * y + f;
  }
};

// Follows the page's content: only saving and restoring the state, changing the matrix and
// drawing one XObject are allowed; anything else (text, paths, colours, a second drawing) and
// the page is not a lone image.
class ContentScan : public QPDFObjectHandle::ParserCallbacks {
 public:
  bool Plain() const { return m_plain && m_drawn && m_stack.empty(); }
  const std::string& Name() const { return m_name; }
  const Matrix& Ctm() const { return m_drawnCtm; }

  void handleObject(QPDFObjectHandle object) override {
    if (!object.isOperator()) {
      m_operands.push_back(object);
      return;
    }
    if (!Operator(object.getOperatorValue())) {
      m_plain = false;
      terminateParsing();
    }
    m_operands.clear();
  }
  void handleEOF() override {}

 private:
  bool Operator(const std::string& op) {
    if (op == "q" && m_operands.empty()) {
      m_stack.push_back(m_ctm);
    } else if (op == "Q" && m_operands.empty() && !m_stack.empty()) {
      m_ctm = m_stack.back();
      m_stack.pop_back();
    } else if (op == "cm" && m_operands.size() == 6) {
      double v[6];
      for (int i = 0; i < 6; ++i) {
        if (!m_operands[i].isNumber()) return false;
        v[i] = m_operands[i].getNumericValue();
      }
      m_ctm = m_ctm.After({v[0], v[1], v[2], v[3], v[4], v[5]});
    } else if (op == "Do" && m_operands.size() == 1 && m_operands[0].isName() && !m_drawn) {
      m_drawn = true;
      m_name = m_operands[0].getName();
      m_drawnCtm = m_ctm;
    } else {
      return false;
    }
    return true;
  }

  std::vector<QPDFObjectHandle> m_operands;
  std::vector<Matrix> m_stack;
  Matrix m_ctm;
  Matrix m_drawnCtm;
  std::string m_name;
  bool m_drawn = false;
  bool m_plain = true;
};

bool IsName(QPDFObjectHandle object, const char* name) { return object.isName() && object.getName() == name; }

// Colours as libjpeg gives them: grey or RGB, declared plainly or by an ICC profile.
int ColourComponents(QPDFObjectHandle space) {
  if (IsName(space, "/DeviceGray")) return 1;
  if (IsName(space, "/DeviceRGB")) return 3;
  if (space.isArray() && space.getArrayNItems() == 2 && IsName(space.getArrayItem(0), "/ICCBased")) {
    QPDFObjectHandle profile = space.getArrayItem(1);
    if (!profile.isStream()) return 0;
    QPDFObjectHandle n = profile.getDict().getKey("/N");
    if (n.isInteger() && (n.getIntValue() == 1 || n.getIntValue() == 3)) return static_cast<int>(n.getIntValue());
  }
  return 0;
}

// An opaque, unmasked 8-bit image whose only filter is DCTDecode, with the components the JPEG
// must have (0 when the image is anything else).
int PlainJpegComponents(QPDFObjectHandle image) {
  if (!image.isStream()) return 0;
  QPDFObjectHandle dict = image.getDict();
  if (!IsName(dict.getKey("/Subtype"), "/Image")) return 0;
  QPDFObjectHandle filter = dict.getKey("/Filter");
  if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
  if (!IsName(filter, "/DCTDecode")) return 0;
  for (const char* key : {"/DecodeParms", "/Mask", "/SMask", "/Decode", "/OC"}) {
    if (!dict.getKey(key).isNull()) return 0;
  }
  QPDFObjectHandle mask = dict.getKey("/ImageMask");
  if (mask.isBool() && mask.getBoolValue()) return 0;
  QPDFObjectHandle bits = dict.getKey("/BitsPerComponent");
  if (!bits.isNull() && !(bits.isInteger() && bits.getIntValue() == 8)) return 0;
  return ColourComponents(dict.getKey("/ColorSpace"));
}

// The page as it is shown: its crop box within its media box, turned clockwise by its rotation.
// `toShown` maps user space to the shown page, whose lower left corner is (0, 0).
bool ShownPage(QPDFPageObjectHelper& page, Matrix& toShown, double& width, double& height) {
  QPDFObjectHandle crop = page.getCropBox(), media = page.getMediaBox();
  if (!crop.isRectangle() || !media.isRectangle()) return false;
  const QPDFObjectHandle::Rectangle c = crop.getArrayAsRectangle(), m = media.getArrayAsRectangle();
  const double x0 = std::max(std::min(c.llx, c.urx), std::min(m.llx, m.urx));
  const double y0 = std::max(std::min(c.lly, c.ury), std::min(m.lly, m.ury));
  const double x1 = std::min(std::max(c.llx, c.urx), std::max(m.llx, m.urx));
  const double y1 = std::min(std::max(c.lly, c.ury), std::max(m.lly, m.ury));
  if (!(x1 > x0) || !(y1 > y0)) return false;
  QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
  long long turn = rotate.isInteger() ? rotate.getIntValue() % 360 : 0;
  if (turn < 0) turn += 360;
  switch (turn) {
    case 0: toShown = {1, 0, 0, 1, -x0, -y0}; break;
    case 90: toShown = {0, -1, 1, 0, -y0, x1}; break;
    case 180: toShown = {-1, 0, 0, -1, x1, y1}; break;
    case 270: toShown = {0, 1, -1, 0, y1, -x0}; break;
    default: return false;
  }
  const bool turned = turn == 90 || turn == 270;
  width = turned ? y1 - y0 : x1 - x0;
  height = turned ? x1 - x0 : y1 - y0;
  return true;
}

bool Near(double x, double y, double wantX, double wantY) {
  return std::fabs(x - wantX) <= kCornerTolerance && std::fabs(y - wantY) <= kCornerTolerance;
}

// True when the image, drawn under `ctm`, stands upright over exactly the shown page.
bool CoversPage(const Matrix& ctm, const Matrix& toShown, double width, double height) {
  const Matrix shown = toShown.After(ctm);
  double x = 0, y = 0;
  // The image's first row is the top of its unit square.
  shown.Apply(0, 1, x, y);
  if (!Near(x, y, 0, height)) return false;
  shown.Apply(1, 1, x, y);
  if (!Near(x, y, width, height)) return false;
  shown.Apply(0, 0, x, y);
  return Near(x, y, 0, 0);
}

struct PageImage {
  QPDFObjectHandle image;
  int components = 0;
  double width = 0;  // the shown page, in points
  double height = 0;
};

// False when the page is not a lone image; `refused` tells a page that cannot be read at all.
bool FindPageImage(QPDF& pdf, QPDFPageObjectHelper& page, PageImage& found, bool& refused) {
  QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
  if (annotations.isArray() && annotations.getArrayNItems() > 0) return false;
  Matrix toShown;
  if (!ShownPage(page, toShown, found.width, found.height)) return false;
  std::string content;
  const Decoded read = ReadContents(page, content);
  refused = read == Decoded::PastLimit;
  if (read != Decoded::Whole) return false;
  ContentScan scan;
  QPDFObjectHandle::parseContentStream(pdf.newStream(content), &scan);
  if (!scan.Plain() || !CoversPage(scan.Ctm(), toShown, found.width, found.height)) return false;
  QPDFObjectHandle resources = page.getAttribute("/Resources", false);
  if (!resources.isDictionary()) return false;
  found.image = resources.getKeyIfDict("/XObject").getKeyIfDict(scan.Name());
  found.components = PlainJpegComponents(found.image);
  return found.components != 0;
}
}  // namespace

PdfLoneJpeg::Found PdfLoneJpeg::Find(const std::string& path, int pageIndex, PdfLoneJpeg& jpeg, std::string& error) {
  bool decided = false;
  PageImage found;
  const std::string name = pdf_page_channel::PageName(path, pageIndex);
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str());
    const std::string inflates = name + ": its streams inflate past what any page needs";
    if (!ObjectStreamsBounded(pdf)) {
      error = inflates;
      return Found::Refused;
    }
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (pageIndex < 0 || pageIndex >= static_cast<int>(pages.size())) return Found::None;
    bool refused = false;
    const bool lone = FindPageImage(pdf, pages[static_cast<std::size_t>(pageIndex)], found, refused);
    if (refused) {
      error = inflates;
      return Found::Refused;
    }
    if (!lone) return Found::None;
    decided = true;
    QPDFObjectHandle dict = found.image.getDict();
    QPDFObjectHandle w = dict.getKey("/Width"), h = dict.getKey("/Height"), length = dict.getKey("/Length");
    const long long width = w.isInteger() ? w.getIntValue() : 0;
    const long long height = h.isInteger() ? h.getIntValue() : 0;
    // The JPEG is held while the page is read, so it may take no more than a decoder may.
    if (!ImageReader::SizeAllowed(width, height) || !length.isInteger() || length.getIntValue() <= 0 ||
        length.getIntValue() > static_cast<long long>(ImageReader::kMaxDecoderBytes)) {
      error = name + ": unsupported image size";
      return Found::Refused;
    }
    jpeg.bytes.clear();
    Pl_String pipe("page image", nullptr, jpeg.bytes);
    if (!found.image.pipeStreamData(&pipe, nullptr, 0, qpdf_dl_none, true) || jpeg.bytes.empty() ||
        jpeg.bytes.size() > ImageReader::kMaxDecoderBytes) {
      error = "cannot read the image of " + name;
      return Found::Refused;
    }
    jpeg.width = static_cast<int>(width);
    jpeg.height = static_cast<int>(height);
    jpeg.dpiX = static_cast<double>(width) / (found.width / kPointsPerInch);
    jpeg.dpiY = static_cast<double>(height) / (found.height / kPointsPerInch);
    jpeg.components = found.components;
    return Found::Jpeg;
  } catch (const std::exception& e) {
    if (!decided) return Found::None;
    error = "cannot read the image of " + name + ": " + e.what();
    return Found::Refused;
  }
}

}  // namespace fenrowe
