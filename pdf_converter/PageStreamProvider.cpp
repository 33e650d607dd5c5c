#include "PageStreamProvider.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include <qpdf/Pipeline.hh>

#include "ImageConvert.h"

namespace {

constexpr std::size_t kCopyChunk = 256 * 1024;

class PipelineSink : public ByteSink {
 public:
  explicit PipelineSink(Pipeline& pipeline) : m_pipeline(pipeline) {}
  bool Write(const uint8_t* data, std::size_t size) override {
    m_pipeline.write(data, size);
    return true;
  }

 private:
  Pipeline& m_pipeline;
};

[[noreturn]] void Fail(const std::string& what, const PdfPageImage& page) {
  throw std::runtime_error(what + ": " + page.path);
}

}  // namespace

void PageStreamProvider::provideStreamData(QPDFObjGen const& og, Pipeline* pipeline) {
  const auto page = m_pages.find(og);
  if (page == m_pages.end()) throw std::runtime_error("no page image for a stream");
  if (page->second.embedAsIs) {
    CopyFile(page->second, *pipeline);
  } else {
    Encode(page->second, *pipeline);
  }
  pipeline->finish();
}

void PageStreamProvider::CopyFile(const PdfPageImage& page, Pipeline& pipeline) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(page.path.c_str(), "rb"), std::fclose);
  if (!file) Fail("page image cannot be opened", page);
  std::vector<unsigned char> chunk(kCopyChunk);
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) pipeline.write(chunk.data(), got);
  if (std::ferror(file.get())) Fail("page image cannot be read", page);
}

void PageStreamProvider::Encode(const PdfPageImage& page, Pipeline& pipeline) const {
  auto reader = OpenImageReader(page.path);
  if (!reader || reader->Info().width != page.width || reader->Info().height != page.height)
    Fail("page image changed or cannot be opened", page);
  PipelineSink sink(pipeline);
  if (EncodePageAsJpeg(*reader, sink, m_jpegQuality) != PageCopy::Complete) Fail("page image cannot be read", page);
}
