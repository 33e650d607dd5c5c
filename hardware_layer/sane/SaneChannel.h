// What fenrowe-sane and the hardware layer that starts it agree on. The helper is started as
// `fenrowe-sane PARENT` (PARENT is the starting process's id); it calls sane_init once, so a
// rescan of the devices is a new helper. It reads one request a line from its standard input
// and answers on its standard output, one line each unless said otherwise; fields are
// separated by tabs, and texts from a backend have their tabs and line breaks made blanks.
//
//   list               device NAME VENDOR MODEL TYPE lines, then end
//   open NAME          ok, then the device's options as option lines, then end; or error
//   get OPTION         value TEXT, or error
//   set OPTION VALUE   value TEXT (the value read back), or error
//   start              frame FORMAT LAST BYTES_PER_LINE PIXELS_PER_LINE LINES DEPTH, then the
//                      frame as `data N` lines each followed by N bytes, then eof, cancelled
//                      or error; or error alone when no frame started
//   cancel             while a frame is sent: stop it (answered by cancelled)
//   end                ends the scan (sane_cancel): ok
//   close              closes the device: ok
//
// option NAME TYPE UNIT CAP CONSTRAINT VALUE... : TYPE and UNIT are SANE's numbers, CAP its bit
// set; CONSTRAINT is none, range (then minimum, maximum and quantum), words or strings (then
// the list). Numbers of FIXED options are sent as decimal fractions.
// error STATUS TEXT : STATUS is SANE's status number, TEXT what sane_strstatus says.
#pragma once

#include <string>
#include <vector>

namespace fenrowe::sane_channel {

inline constexpr const char* kHelperName = "fenrowe-sane";
// A frame's bytes are sent in pieces of at most this many.
inline constexpr std::size_t kMaxDataBytes = 1u << 20;
// A line longer than this is not a line of the helper.
inline constexpr std::size_t kMaxLineBytes = 1u << 16;

// SANE's status numbers that the layer acts on (sane/sane.h).
inline constexpr int kStatusCancelled = 2;
inline constexpr int kStatusEof = 5;
inline constexpr int kStatusJammed = 6;
inline constexpr int kStatusNoDocs = 7;
inline constexpr int kStatusIoError = 9;
// Not SANE's: the helper ended or sent what is not the protocol.
inline constexpr int kStatusHelperGone = -1;

inline std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// A text of a backend as one field.
inline std::string Field(const char* text) {
  std::string field = text ? text : "";
  for (char& c : field) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return field;
}

}  // namespace fenrowe::sane_channel
