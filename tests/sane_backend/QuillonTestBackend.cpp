// libsane-quillontest.so.1: a SANE backend of one sheet-fed scanner for the tests, which set
// what it does through files in the folder $QUILLON_TEST_SANE_DIR (no folder: no device):
//   press-scan, press-pdf, press-email, press-copy   a press of that button, taken when read
//   sheets         one line a sheet in the feeder: `page`, `jam` (sane_start answers JAMMED)
//                  or `unplug` (the scanner is unplugged halfway through that sheet)
//   unplugged      the scanner is not there: no device, and every call of an open one fails
//   pace           milliseconds the scanner takes for each 64 KB of a frame (a real scanner's pace)
//   lock           made by an open: the process that holds the device, which no other opens
// A frame is white paper with a black square 20 mm wide whose place tells the sheet (10 mm
// from the top, 10 + 25 * (n mod 7) mm from the left, n counting sheets from 0); the flatbed
// scans sheet 0 without taking one. The area is rounded to whole millimetres, as backends do.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The full scan area in millimetres. The X and Y ranges and the default area end here, and Set
// clamps each edge to the floor of these, which is 215 and 279.
constexpr double kWidthMm = 215.9;
constexpr double kHeightMm = 279.4;
// The first entry is the count of the values after it, as SANE word lists require, so Set searches
// only from index 1 to kResolutions[0].
const SANE_Word kResolutions[] = {6, 75, 100, 150, 200, 300, 600};
// Null-terminated, as SANE string lists are; Set's search stops at the nullptr. Color comes first
// and matches the default in Scanner::mode.
const SANE_String_Const kModes[] = {SANE_VALUE_SCAN_MODE_COLOR, SANE_VALUE_SCAN_MODE_GRAY, nullptr};
// A sheet-fed scanner lists its feeder first.
const SANE_String_Const kSources[] = {"ADF", "Flatbed", nullptr};
// A quantisation of 0 lets a frontend pass any value in the range; Set does its own rounding to
// whole millimetres.
const SANE_Range kXRange = {0, SANE_FIX(kWidthMm), 0};
const SANE_Range kYRange = {0, SANE_FIX(kHeightMm), 0};
// These are in the same order as kScan..kCopy, so kButtons[index - kScan] names the press file
// "press-<name>" that Get consumes.
const char* const kButtons[] = {"scan", "pdf", "email", "copy"};

// The order matters. kTlX..kBrY are consecutive, so area[index - kTlX] picks the edge, and X edges
// have even indexes (kTlX is 4, kBrX is 6), which Set's parity test uses. Set refuses every index
// from kScan on, and kOptions is the count reported by option 0.
enum Option { kCount, kMode, kResolution, kSource, kTlX, kTlY, kBrX, kBrY, kScan, kPdf, kEmail, kCopy, kPageLoaded, kOptions };

// open accepts this name or an empty one.
SANE_Device g_device = {"scanner", "Quillon", "Test scanner", "sheetfed scanner"};
// get_devices returns this null-terminated list while the device is present, and g_none otherwise.
const SANE_Device* g_devices[] = {&g_device, nullptr};
const SANE_Device* g_none[] = {nullptr};

// An unset variable gives an empty string, which Present takes as no device.
std::string Folder() {
  const char* folder = std::getenv("QUILLON_TEST_SANE_DIR");
  return folder ? folder : "";
}

std::string PathOf(const char* name) { return Folder() + "/" + name; }

// Any failure of stat counts as absent.
bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// This is checked again on every call, so a test can unplug the scanner in the middle of a session
// by creating the "unplugged" file.
bool Present() { return !Folder().empty() && !Exists(PathOf("unplugged")); }

// A missing file leaves the stream failed, so the loop never runs and the feeder is empty. Blank
// lines are skipped and count as no sheet.
std::vector<std::string> Sheets() {
  std::vector<std::string> sheets;
  std::ifstream in(PathOf("sheets"));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) sheets.push_back(line);
  }
  return sheets;
}

// The lines go to "sheets.new" first and are renamed over "sheets" only after the inner block has
// closed and flushed the stream, so a reader sees either the old list or the whole new one.
void WriteSheets(const std::vector<std::string>& sheets) {
  const std::string path = PathOf("sheets");
  const std::string partial = path + ".new";
  {
    std::ofstream out(partial);
    for (const std::string& sheet : sheets) out << sheet << "\n";
  }
  std::rename(partial.c_str(), path.c_str());
}

// The device is held by a live process other than this one.
bool HeldElsewhere() {
  std::ifstream in(PathOf("lock"));
  long holder = 0;
  if (!(in >> holder) || holder <= 0 || holder == getpid()) return false;
  return kill(static_cast<pid_t>(holder), 0) == 0 || errno == EPERM;
}

// The old file is removed first, so a stale lock can be replaced. O_EXCL then makes creation fail
// if another process created the file in between, and that is reported as busy.
bool TakeLock() {
  if (HeldElsewhere()) return false;
  const std::string path = PathOf("lock");
  std::remove(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  const std::string pid = std::to_string(getpid()) + "\n";
  const bool written = write(fd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
  close(fd);
  return written;
}

// State of the one open device: the option descriptors, the current option values and the progress
// of the frame between Start and the Read that ends it.
struct Scanner {
  // Indexed by Option.
  SANE_Option_Descriptor options[kOptions]{};
  // The descriptor's size is sizeof mode, so frontends hand over 16-byte buffers. Set copies in
  // only strings that exactly match an entry of kModes.
  char mode[16] = SANE_VALUE_SCAN_MODE_COLOR;
  char source[16] = "ADF";
  SANE_Word resolution = 150;
  // Edges in SANE fixed-point millimetres, in the order tl-x, tl-y, br-x, br-y. The default is the
  // whole bed, which is not rounded until Set touches an edge.
  SANE_Word area[4] = {0, 0, SANE_FIX(kWidthMm), SANE_FIX(kHeightMm)};
  // True from a good Start until a Read that returns EOF, CANCELLED or IO_ERROR. While it is true,
  // Set answers DEVICE_BUSY and get_parameters stops recomputing.
  bool scanning = false;
  // Set by sane_cancel and acted on by the next Read.
  bool cancelled = false;
  // Set by Start when the fed sheet's line is "unplug"; Read then breaks off the frame halfway
  // through.
  bool unplugMidway = false;
  int sheet = 0;  // the sheet of the frame, counting from 0
  // Counts only feeder sheets that scanned, so a jam does not advance the square, and the flatbed
  // leaves it unchanged.
  int sheetsTaken = 0;
  // Fixed at Start for the whole frame; Read derives both its total and its pixel positions from
  // it.
  SANE_Parameters parameters{};
  long long bytesSent = 0;
  // Read from the "pace" file at each Start; 0 means no delay.
  int paceMs = 0;

  // options is value-initialised, so every field not set here is zero, and constraint_type 0 is
  // SANE_CONSTRAINT_NONE.
  Scanner() {
    const auto set = [&](Option index, const char* name, SANE_Value_Type type, SANE_Unit unit, SANE_Int size, SANE_Int cap) {
      SANE_Option_Descriptor& o = options[index];
      o.name = name;
      o.title = name;
      o.desc = name;
      o.type = type;
      o.unit = unit;
      o.size = size;
      o.cap = cap;
    };
    // The buttons and page-loaded are sensors that a frontend can read but not set; Set enforces
    // that with index >= kScan.
    const SANE_Int settable = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    const SANE_Int sensor = SANE_CAP_HARD_SELECT | SANE_CAP_SOFT_DETECT;
    set(kCount, "", SANE_TYPE_INT, SANE_UNIT_NONE, sizeof(SANE_Word), SANE_CAP_SOFT_DETECT);
    // Option 0 is the option count. As SANE expects, it has an empty name and the standard title.
    options[kCount].title = SANE_TITLE_NUM_OPTIONS;
    set(kMode, SANE_NAME_SCAN_MODE, SANE_TYPE_STRING, SANE_UNIT_NONE, sizeof mode, settable);
    options[kMode].constraint_type = SANE_CONSTRAINT_STRING_LIST;
    options[kMode].constraint.string_list = kModes;
    set(kResolution, SANE_NAME_SCAN_RESOLUTION, SANE_TYPE_INT, SANE_UNIT_DPI, sizeof(SANE_Word), settable);
    options[kResolution].constraint_type = SANE_CONSTRAINT_WORD_LIST;
    options[kResolution].constraint.word_list = kResolutions;
    set(kSource, SANE_NAME_SCAN_SOURCE, SANE_TYPE_STRING, SANE_UNIT_NONE, sizeof source, settable);
    options[kSource].constraint_type = SANE_CONSTRAINT_STRING_LIST;
    options[kSource].constraint.string_list = kSources;
    const Option edges[] = {kTlX, kTlY, kBrX, kBrY};
    const char* const names[] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
    for (int i = 0; i < 4; ++i) {
      set(edges[i], names[i], SANE_TYPE_FIXED, SANE_UNIT_MM, sizeof(SANE_Word), settable);
      options[edges[i]].constraint_type = SANE_CONSTRAINT_RANGE;
      // Even i gives the X edges (tl-x and br-x) and odd i gives the Y edges.
      options[edges[i]].constraint.range = i % 2 == 0 ? &kXRange : &kYRange;
    }
    // kScan + i lines up with kButtons[i].
    for (int i = 0; i < 4; ++i) set(static_cast<Option>(kScan + i), kButtons[i], SANE_TYPE_BOOL, SANE_UNIT_NONE, sizeof(SANE_Word), sensor);
    set(kPageLoaded, "page-loaded", SANE_TYPE_BOOL, SANE_UNIT_NONE, sizeof(SANE_Word), sensor);
  }

  // Once the scanner is unplugged, every read of an option fails. Strings are copied whole into
  // the caller's buffer, whose size is the descriptor's 16 bytes.
  SANE_Status Get(SANE_Int index, void* value) {
    if (!Present()) return SANE_STATUS_IO_ERROR;
    auto* word = static_cast<SANE_Word*>(value);
    switch (index) {
      case kCount: *word = kOptions; return SANE_STATUS_GOOD;
      case kMode: std::strcpy(static_cast<char*>(value), mode); return SANE_STATUS_GOOD;
      case kSource: std::strcpy(static_cast<char*>(value), source); return SANE_STATUS_GOOD;
      case kResolution: *word = resolution; return SANE_STATUS_GOOD;
      case kTlX: case kTlY: case kBrX: case kBrY: *word = area[index - kTlX]; return SANE_STATUS_GOOD;
      // True while the feeder file has any non-blank line, whatever its kind, so a "jam" line
      // counts as a loaded page too.
      case kPageLoaded: *word = Sheets().empty() ? SANE_FALSE : SANE_TRUE; return SANE_STATUS_GOOD;
      default: break;
    }
    // A press is taken when it is read.
    const std::string press = PathOf((std::string("press-") + kButtons[index - kScan]).c_str());
    *word = std::remove(press.c_str()) == 0 ? SANE_TRUE : SANE_FALSE;
    return SANE_STATUS_GOOD;
  }

  // Refused while unplugged, while scanning, and for the read-only sensors. Mode and source need
  // an exact list entry and report RELOAD_PARAMS. A resolution must be listed and sets no info
  // flag. Area edges are rounded rather than refused.
  SANE_Status Set(SANE_Int index, void* value, SANE_Int* info) {
    if (!Present()) return SANE_STATUS_IO_ERROR;
    if (scanning) return SANE_STATUS_DEVICE_BUSY;
    if (index >= kScan) return SANE_STATUS_INVAL;
    if (index == kMode || index == kSource) {
      const char* text = static_cast<const char*>(value);
      const SANE_String_Const* list = index == kMode ? kModes : kSources;
      for (int i = 0; list[i]; ++i) {
        if (std::strcmp(list[i], text) == 0) {
          std::strcpy(index == kMode ? mode : source, text);
          if (info) *info = SANE_INFO_RELOAD_PARAMS;
          return SANE_STATUS_GOOD;
        }
      }
      return SANE_STATUS_INVAL;
    }
    SANE_Word* word = static_cast<SANE_Word*>(value);
    if (index == kResolution) {
      // Starts at 1 to skip the count held at index 0.
      for (int i = 1; i <= kResolutions[0]; ++i) {
        if (kResolutions[i] == *word) return resolution = *word, SANE_STATUS_GOOD;
      }
      return SANE_STATUS_INVAL;
    }
    // Whole millimetres, within the range.
    const double limit = index % 2 == 0 ? kWidthMm : kHeightMm;
    // The value is rounded to the nearest millimetre and then clamped to 0..floor(limit). For
    // example, 100.6 mm becomes 101, an X edge of 216 becomes 215, and -3 becomes 0.
    const double mm = std::min(std::floor(limit), std::max(0.0, std::round(SANE_UNFIX(*word))));
    area[index - kTlX] = SANE_FIX(mm);
    // The flags are raised only when rounding changed the value: an edge given as exactly 50 mm
    // leaves info at the 0 that control_option wrote.
    if (info && area[index - kTlX] != *word) *info = SANE_INFO_INEXACT | SANE_INFO_RELOAD_PARAMS;
    *word = area[index - kTlX];
    return SANE_STATUS_GOOD;
  }

  // Describes one 8-bit frame, RGB for Color and gray otherwise, whose size follows the area and
  // the resolution. For example, a 100 mm wide area at 150 dpi gives lround(590.55) = 591 pixels,
  // or 1773 bytes per line in colour. A zero or inverted area still yields one pixel and one line.
  void ComputeParameters() {
    const bool color = std::strcmp(mode, SANE_VALUE_SCAN_MODE_COLOR) == 0;
    const double width = SANE_UNFIX(area[2] - area[0]);
    const double height = SANE_UNFIX(area[3] - area[1]);
    parameters.format = color ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    parameters.last_frame = SANE_TRUE;
    parameters.depth = 8;
    parameters.pixels_per_line = std::max(1, static_cast<int>(std::lround(width / 25.4 * resolution)));
    parameters.lines = std::max(1, static_cast<int>(std::lround(height / 25.4 * resolution)));
    parameters.bytes_per_line = parameters.pixels_per_line * (color ? 3 : 1);
  }

  // In the feeder, the first sheet is removed and the file rewritten before its kind is checked,
  // so a jam uses up its line and the next Start takes the sheet after it. An empty feeder answers
  // NO_DOCS. The flatbed always scans sheet 0 and takes nothing.
  SANE_Status Start() {
    if (!Present()) return SANE_STATUS_IO_ERROR;
    unplugMidway = false;
    if (std::strcmp(source, "ADF") == 0) {
      std::vector<std::string> sheets = Sheets();
      if (sheets.empty()) return SANE_STATUS_NO_DOCS;
      const std::string kind = sheets.front();
      sheets.erase(sheets.begin());
      WriteSheets(sheets);
      if (kind == "jam") return SANE_STATUS_JAMMED;
      unplugMidway = kind == "unplug";
      sheet = sheetsTaken++;
    } else {
      sheet = 0;
    }
    // Parameters are computed before scanning is set, so get_parameters returns these same values
    // for the whole frame.
    ComputeParameters();
    scanning = true;
    cancelled = false;
    bytesSent = 0;
    std::ifstream pace(PathOf("pace"));
    // A missing or unreadable pace file means no delay.
    if (!(pace >> paceMs)) paceMs = 0;
    return SANE_STATUS_GOOD;
  }

  // Every channel of a pixel gets this same value. For sheet 8 the square starts at 10 + 25 * 1 =
  // 35 mm. At 150 dpi with the area starting at 0, pixel x = 207 is centred at 207.5 * 25.4 / 150
  // = 35.14 mm and is black, while x = 206, at 34.97 mm, is white.
  std::uint8_t Pixel(int x, int y) const {
    // Where the pixel lies on the scanner, in millimetres.
    const double mmX = SANE_UNFIX(area[0]) + (x + 0.5) * 25.4 / resolution;
    const double mmY = SANE_UNFIX(area[1]) + (y + 0.5) * 25.4 / resolution;
    const double left = 10 + 25 * (sheet % 7);
    const bool square = mmX >= left && mmX < left + 20 && mmY >= 10 && mmY < 30;
    return square ? 0 : 255;
  }

  // The checks run in order: not scanning, then cancelled, then unplugged, then end of frame. Each
  // of the last three ends the scan. The read that returns EOF carries no data.
  SANE_Status Read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) {
    *length = 0;
    if (!scanning) return SANE_STATUS_INVAL;
    if (cancelled) return scanning = false, SANE_STATUS_CANCELLED;
    const long long total = static_cast<long long>(parameters.bytes_per_line) * parameters.lines;
    if (!Present() || (unplugMidway && bytesSent >= total / 2)) {
      // Creates the "unplugged" file, so from then on Present is false: the device drops out of
      // the list and every later call fails.
      if (unplugMidway) std::ofstream(PathOf("unplugged")) << "";
      scanning = false;
      return SANE_STATUS_IO_ERROR;
    }
    if (bytesSent >= total) return scanning = false, SANE_STATUS_EOF;
    const int channels = parameters.format == SANE_FRAME_RGB ? 3 : 1;
    long long count = std::min<long long>(maxLength, total - bytesSent);
    // This stops the frame just past its half. With a total of 1000 bytes, the first read returns
    // 500 - 0 + 1 = 501 bytes, and since 501 >= 500 the next read fails with IO_ERROR.
    if (unplugMidway) count = std::min(count, total / 2 - bytesSent + 1);
    if (paceMs > 0) {
      // With a pace, each read is capped at 64 KiB and sleeps paceMs first, so a frame of N such
      // blocks takes about N * paceMs.
      count = std::min<long long>(count, 64 * 1024);
      usleep(static_cast<useconds_t>(paceMs) * 1000);
    }
    for (long long i = 0; i < count; ++i) {
      const long long at = bytesSent + i;
      // The byte offset gives the row, and the column divided by channels gives the pixel, so all
      // three RGB bytes of a pixel are equal.
      const int y = static_cast<int>(at / parameters.bytes_per_line);
      const int x = static_cast<int>(at % parameters.bytes_per_line) / channels;
      data[i] = Pixel(x, y);
    }
    bytesSent += count;
    *length = static_cast<SANE_Int>(count);
    return SANE_STATUS_GOOD;
  }
};

// Only one handle can be open per process at a time; open refuses a second while this is set.
Scanner* g_open = nullptr;

}  // namespace

extern "C" {

// Nothing is set up here: each call reads the test folder afresh.
SANE_Status sane_quillontest_init(SANE_Int* version, SANE_Auth_Callback) {
  if (version) *version = SANE_VERSION_CODE(1, 0, 1);
  return SANE_STATUS_GOOD;
}

void sane_quillontest_exit() {}

// Checked on each call, so creating or removing the "unplugged" file changes the list at once.
SANE_Status sane_quillontest_get_devices(const SANE_Device*** list, SANE_Bool) {
  *list = Present() ? g_devices : g_none;
  return SANE_STATUS_GOOD;
}

// The name is checked before the lock, so a bad name or a missing device gives INVAL even while
// another process holds the scanner. A second open in this process, or a lock held by another live
// process, gives DEVICE_BUSY.
SANE_Status sane_quillontest_open(SANE_String_Const name, SANE_Handle* handle) {
  if (!Present() || (name[0] != '\0' && std::strcmp(name, g_device.name) != 0)) return SANE_STATUS_INVAL;
  if (g_open || !TakeLock()) return SANE_STATUS_DEVICE_BUSY;
  g_open = new Scanner;
  *handle = g_open;
  return SANE_STATUS_GOOD;
}

// Handles other than the open one are ignored. The lock file is removed only when no other live
// process holds it, so a lock taken by another process after this one's lapsed is left in place.
void sane_quillontest_close(SANE_Handle handle) {
  if (handle != g_open || !g_open) return;
  delete g_open;
  g_open = nullptr;
  if (!HeldElsewhere()) std::remove(PathOf("lock").c_str());
}

// An out-of-range index gives nullptr. The pointer points into the Scanner and lasts until close.
const SANE_Option_Descriptor* sane_quillontest_get_option_descriptor(SANE_Handle handle, SANE_Int index) {
  if (index < 0 || index >= kOptions) return nullptr;
  return &static_cast<Scanner*>(handle)->options[index];
}

SANE_Status sane_quillontest_control_option(SANE_Handle handle, SANE_Int index, SANE_Action action, void* value,
                                            SANE_Int* info) {
  // Reset first, so paths that do not touch info report no flags.
  if (info) *info = 0;
  if (index < 0 || index >= kOptions) return SANE_STATUS_INVAL;
  Scanner* scanner = static_cast<Scanner*>(handle);
  if (action == SANE_ACTION_GET_VALUE) return scanner->Get(index, value);
  if (action == SANE_ACTION_SET_VALUE) return scanner->Set(index, value, info);
  // Only get and set are handled; SANE_ACTION_SET_AUTO and any other action are unsupported.
  return SANE_STATUS_UNSUPPORTED;
}

SANE_Status sane_quillontest_get_parameters(SANE_Handle handle, SANE_Parameters* parameters) {
  Scanner* scanner = static_cast<Scanner*>(handle);
  // Outside a scan this reflects the current options, which gives a preview of the frame size;
  // during a scan it returns the values fixed by Start.
  if (!scanner->scanning) scanner->ComputeParameters();
  *parameters = scanner->parameters;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_quillontest_start(SANE_Handle handle) { return static_cast<Scanner*>(handle)->Start(); }

SANE_Status sane_quillontest_read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) {
  return static_cast<Scanner*>(handle)->Read(data, maxLength, length);
}

void sane_quillontest_cancel(SANE_Handle handle) {
  Scanner* scanner = static_cast<Scanner*>(handle);
  // Only marks the scan, and the next Read returns CANCELLED. A cancel while idle does nothing,
  // and Start clears the flag in any case.
  if (scanner->scanning) scanner->cancelled = true;
}

SANE_Status sane_quillontest_set_io_mode(SANE_Handle, SANE_Bool nonBlocking) {
  // Only blocking reads are offered.
  return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_quillontest_get_select_fd(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }

}  // extern "C"
