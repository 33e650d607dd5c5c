// Where an encoder's bytes go: a file, or a caller's pipeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const uint8_t* data, std::size_t size) = 0;
};

// Writes to a stdio file that the caller opened and closes.
class FileSink : public ByteSink {
 public:
  explicit FileSink(std::FILE* file) : m_file(file) {}
  bool Write(const uint8_t* data, std::size_t size) override { return std::fwrite(data, 1, size, m_file) == size; }

 private:
  std::FILE* m_file;
};
