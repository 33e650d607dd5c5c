/*
 * Holds the texts of the name file's root children. Load replaces them and returns their count,
 * Name copies one into a fresh fixed-size buffer, and Delete frees such a buffer.
 */
#include "ScannerNameStore.h"

#include <cstring>

#include "ResultCodes.h"
#include "SaveFileItem.h"
#include "XmlFile.h"

namespace {

// The longest prefix of at most limit bytes that does not end inside a UTF-8 character.
std::size_t Utf8Prefix(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t length = limit;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

}  // namespace

int ScannerNameStore::Load(const char* path) {
  // A failed load leaves the list empty, because LoadChildTexts clears it first.
  int loaded = xml_file::LoadChildTexts(path, names_);
  return loaded == result::kOk ? static_cast<int>(names_.size()) : loaded;
}

int ScannerNameStore::Name(char** name, int index) const {
  // The index is checked before name, so an out-of-range index reports -59 even when name is null.
  if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) return result::kCfgIndexOutOfRange;
  if (!name) return result::kCfgBadArgument;
  const std::string& text = names_[static_cast<std::size_t>(index)];
  // The () zero-fills the buffer, so the copy of at most SCANNERNAME_BUFFER_SIZE - 1 bytes is
  // always terminated.
  char* buffer = new char[SCANNERNAME_BUFFER_SIZE]();
  std::memcpy(buffer, text.data(), Utf8Prefix(text, SCANNERNAME_BUFFER_SIZE - 1));
  *name = buffer;
  return result::kOk;
}

int ScannerNameStore::Delete(char** name) {
  if (name) {
    // Setting the pointer to null makes a second Delete on the same variable free nothing.
    delete[] * name;
    *name = nullptr;
  }
  return result::kOk;
}
