// Writes a PDF file object by object straight to a sink (a file, a print job) and ends it with the
// cross-reference table and trailer. Stream data goes to the file as it comes, so that a page
// image is never held in memory whole (a writer that must know a stream's length before its
// data buffers every page, and the heap hands that memory back after each one).
//
// Every write is checked: after the first failure nothing more is written and Failed() holds.
// The sink stays the caller's. One object, one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/image/ByteSink.h"

class PdfWriter {
 public:
  // Writes the file's header.
  explicit PdfWriter(ByteSink& out);

  // A number for an object written later; numbers start at 1 and are never reused.
  int NewObject();
  // Starts the object: it begins here in the file.
  void BeginObject(int number);
  void EndObject();
  // Starts and ends the data of a stream whose dictionary was just written.
  void BeginStream();
  void EndStream();

  void Write(std::string_view text);
  void Write(const void* data, std::size_t size);
  // The bytes written since the file began.
  std::uint64_t Offset() const { return m_offset; }

  // Writes the cross-reference table and the trailer. False when any write failed, an object
  // numbered was never written, or one begins beyond the ten digits an offset may have.
  bool Finish(int root, const std::string& documentId);
  bool Failed() const { return m_failed; }

 private:
  ByteSink& m_out;
  std::uint64_t m_offset = 0;
  bool m_failed = false;
  std::vector<std::uint64_t> m_objectOffsets;  // by number - 1; 0 while not written
};
