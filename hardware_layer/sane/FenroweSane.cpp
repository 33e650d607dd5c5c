// fenrowe-sane: runs libsane for the hardware layer in a process of its own (sane/SaneChannel.h).
// libsane cannot be started again safely within one process, and a backend may crash or hang
// on a USB read: here either ends this process only, and the layer starts a new one.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sane/sane.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include "sane/SaneChannel.h"

namespace channel = fenrowe::sane_channel;

namespace {

// 256 KiB asked of each sane_read, so every data line carries at most that many bytes.
constexpr std::size_t kReadBytes = 256u << 10;

// Lines from the standard input, read without a buffer of the C library so that a waiting
// cancel can be looked for between the reads of a frame.
class Input {
 public:
  // false at the end of the input.
  bool Line(std::string& line) {
    for (;;) {
      const auto end = m_buffer.find('\n');
      if (end != std::string::npos) {
        line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return true;
      }
      // Also false when more than kMaxLineBytes are held with no line break; main then ends with
      // status 0, the same as at end of input.
      if (m_buffer.size() > channel::kMaxLineBytes || !Fill()) return false;
    }
  }
  // A line that is already waiting, without blocking.
  bool Waiting(std::string& line) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    // A line already buffered is returned without polling; otherwise the zero timeout makes poll
    // only report whether standard input can be read.
    if (m_buffer.find('\n') == std::string::npos && poll(&ready, 1, 0) <= 0) return false;
    return Line(line);
  }

 private:
  bool Fill() {
    char chunk[4096];
    for (;;) {
      const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
      if (got > 0) return m_buffer.append(chunk, static_cast<std::size_t>(got)), true;
      // A read cut short by a signal is retried; end of input and other errors return false.
      if (got < 0 && errno == EINTR) continue;
      return false;
    }
  }
  std::string m_buffer;
};

void Send(const std::string& line) {
  // Output goes through stdout's buffer; Serve flushes it after each command.
  const std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void SendError(SANE_Status status) {
  Send("error\t" + std::to_string(static_cast<int>(status)) + "\t" + channel::Field(sane_strstatus(status)));
}

std::string Number(double value) {
  char text[64];
  // %.6g keeps at most six significant digits: 0.5 stays "0.5", and 1234567 becomes "1.23457e+06".
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string Word(SANE_Value_Type type, SANE_Word word) {
  // SANE_UNFIX divides by 65536, so a word of 1638400 is sent as "25"; any other type goes out as
  // the integer itself.
  return type == SANE_TYPE_FIXED ? Number(SANE_UNFIX(word)) : std::to_string(word);
}

class Session {
 public:
  ~Session() {
    if (m_device) sane_close(m_device);
  }

  void List() {
    const SANE_Device** devices = nullptr;
    // A failed query sends no device lines, only "end", so the layer sees an empty list.
    if (sane_get_devices(&devices, SANE_FALSE) == SANE_STATUS_GOOD && devices) {
      for (int i = 0; devices[i]; ++i) {
        const SANE_Device& d = *devices[i];
        Send("device\t" + channel::Field(d.name) + "\t" + channel::Field(d.vendor) + "\t" + channel::Field(d.model) +
             "\t" + channel::Field(d.type));
      }
    }
    Send("end");
  }

  void Open(const std::string& name) {
    // Opening another device first closes the one in use, so the session holds at most one handle.
    if (m_device) sane_close(m_device), m_device = nullptr;
    const SANE_Status status = sane_open(name.c_str(), &m_device);
    if (status != SANE_STATUS_GOOD) {
      m_device = nullptr;
      return SendError(status);
    }
    Send("ok");
    // Option 0 holds the option count and is not a named option, so the walk starts at 1 and stops
    // at the first null descriptor.
    for (SANE_Int i = 1;; ++i) {
      const SANE_Option_Descriptor* option = sane_get_option_descriptor(m_device, i);
      if (!option) break;
      // Groups and options with no name are left out, since get and set find options only by name.
      if (option->type == SANE_TYPE_GROUP || !option->name || !*option->name) continue;
      Send(Describe(*option));
    }
    Send("end");
  }

  void Get(const std::string& name) {
    const SANE_Option_Descriptor* option = nullptr;
    const SANE_Int index = Find(name, option);
    if (index < 0) return SendError(SANE_STATUS_INVAL);
    // The vector is zeroed and two words longer than the option's size, so a descriptor size of 0
    // still gives the backend a buffer.
    std::vector<SANE_Word> value(static_cast<std::size_t>(option->size) / sizeof(SANE_Word) + 2, 0);
    const SANE_Status status = sane_control_option(m_device, index, SANE_ACTION_GET_VALUE, value.data(), nullptr);
    if (status != SANE_STATUS_GOOD) return SendError(status);
    if (option->type == SANE_TYPE_STRING) {
      // The byte at size - 1 is forced to zero, so a backend string that fills its buffer still
      // ends inside it.
      reinterpret_cast<char*>(value.data())[option->size > 0 ? option->size - 1 : 0] = '\0';
      return Send("value\t" + channel::Field(reinterpret_cast<const char*>(value.data())));
    }
    // For a word array, only its first element is sent.
    Send("value\t" + Word(option->type, value[0]));
  }

  void Set(const std::string& name, const std::string& text) {
    const SANE_Option_Descriptor* option = nullptr;
    const SANE_Int index = Find(name, option);
    if (index < 0) return SendError(SANE_STATUS_INVAL);
    std::vector<SANE_Word> value(static_cast<std::size_t>(option->size) / sizeof(SANE_Word) + 2, 0);
    if (option->type == SANE_TYPE_STRING) {
      // The text and its terminating zero must fit the option's size; a longer text is rejected as
      // invalid before the backend sees it.
      if (text.size() + 1 > static_cast<std::size_t>(option->size)) return SendError(SANE_STATUS_INVAL);
      std::memcpy(value.data(), text.c_str(), text.size() + 1);
    } else if (option->type == SANE_TYPE_FIXED) {
      // "2.5" becomes SANE_FIX(2.5), 163840; a text that is not a number is read as 0.
      value[0] = SANE_FIX(std::strtod(text.c_str(), nullptr));
    } else {
      // Integer and boolean options both take the base-10 value of the text; the info flags the
      // backend returns are not looked at.
      value[0] = static_cast<SANE_Word>(std::strtol(text.c_str(), nullptr, 10));
    }
    SANE_Int info = 0;
    const SANE_Status status = sane_control_option(m_device, index, SANE_ACTION_SET_VALUE, value.data(), &info);
    if (status != SANE_STATUS_GOOD) return SendError(status);
    // The answer is the value read back, since a backend may round or clamp what was set; an
    // option the set made inactive is answered by an error.
    Get(name);
  }

  // Sends one frame; false when the input ended meanwhile.
  bool Start(Input& input) {
    // Answering with an error but returning true keeps the session serving requests.
    if (!m_device) return SendError(SANE_STATUS_INVAL), true;
    SANE_Status status = sane_start(m_device);
    SANE_Parameters p{};
    if (status == SANE_STATUS_GOOD) status = sane_get_parameters(m_device, &p);
    // An error from either sane_start or sane_get_parameters is sent alone, with no frame line,
    // and the command loop goes on.
    if (status != SANE_STATUS_GOOD) return SendError(status), true;
    Send("frame\t" + std::to_string(p.format) + "\t" + std::to_string(p.last_frame) + "\t" +
         std::to_string(p.bytes_per_line) + "\t" + std::to_string(p.pixels_per_line) + "\t" + std::to_string(p.lines) +
         "\t" + std::to_string(p.depth));
    return SendFrame(input);
  }

  void End() {
    if (m_device) sane_cancel(m_device);
    Send("ok");
  }

  void Close() {
    if (m_device) sane_close(m_device), m_device = nullptr;
    Send("ok");
  }

 private:
  bool SendFrame(Input& input) {
    std::vector<SANE_Byte> buffer(kReadBytes);
    bool cancelled = false;
    for (;;) {
      std::string line;
      if (!cancelled && input.Waiting(line)) {
        // Any line other than "cancel" during a frame ends the frame and, through Serve, the
        // process with status 4.
        if (line != "cancel") return false;
        // A cancel makes the read in progress end early; what it still gives is not sent.
        sane_cancel(m_device);
        cancelled = true;
      }
      SANE_Int length = 0;
      const SANE_Status status = sane_read(m_device, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
      // After a cancel, reads go on until the backend stops returning GOOD, and whatever status it
      // then gives is answered by "cancelled".
      if (cancelled && status != SANE_STATUS_GOOD) return Send("cancelled"), true;
      if (status == SANE_STATUS_EOF) return Send("eof"), true;
      if (status != SANE_STATUS_GOOD) return SendError(status), true;
      // A read of no bytes, or one after the cancel, sends nothing and the loop reads again.
      if (length <= 0 || cancelled) continue;
      Send("data\t" + std::to_string(length));
      // The raw bytes follow their count line straight away, with no line break after them.
      std::fwrite(buffer.data(), 1, static_cast<std::size_t>(length), stdout);
    }
  }

  SANE_Int Find(const std::string& name, const SANE_Option_Descriptor*& found) {
    if (!m_device) return -1;
    for (SANE_Int i = 1;; ++i) {
      const SANE_Option_Descriptor* option = sane_get_option_descriptor(m_device, i);
      if (!option) return -1;
      // Only active options that are neither groups nor buttons are found; found is left untouched
      // when the result is -1.
      if (option->name && name == option->name && option->type != SANE_TYPE_GROUP &&
          option->type != SANE_TYPE_BUTTON && SANE_OPTION_IS_ACTIVE(option->cap)) {
        found = option;
        return i;
      }
    }
  }

  static std::string Describe(const SANE_Option_Descriptor& option) {
    std::string line = "option\t" + channel::Field(option.name) + "\t" + std::to_string(option.type) + "\t" +
                       std::to_string(option.unit) + "\t" + std::to_string(option.cap);
    switch (option.constraint_type) {
      case SANE_CONSTRAINT_RANGE: {
        // Minimum, maximum and quantum are written through Word, so a FIXED range comes out in
        // decimal fractions.
        const SANE_Range& r = *option.constraint.range;
        return line + "\trange\t" + Word(option.type, r.min) + "\t" + Word(option.type, r.max) + "\t" +
               Word(option.type, r.quant);
      }
      case SANE_CONSTRAINT_WORD_LIST:
        line += "\twords";
        // The first element of a SANE word list is its length, so the values are elements 1 to
        // that length.
        for (SANE_Int i = 1; i <= option.constraint.word_list[0]; ++i)
          line += "\t" + Word(option.type, option.constraint.word_list[i]);
        return line;
      case SANE_CONSTRAINT_STRING_LIST:
        line += "\tstrings";
        // A string list ends at its first null pointer.
        for (int i = 0; option.constraint.string_list[i]; ++i) line += "\t" + channel::Field(option.constraint.string_list[i]);
        return line;
      default: return line + "\tnone";
    }
  }

  SANE_Handle m_device = nullptr;
};

bool Serve(Session& session, Input& input, const std::string& line) {
  // SplitFields gives at least one field even for an empty line, so fields[0] always exists.
  const auto fields = channel::SplitFields(line);
  const std::string& command = fields[0];
  if (command == "list") {
    session.List();
  } else if (command == "open" && fields.size() == 2) {
    session.Open(fields[1]);
  } else if (command == "get" && fields.size() == 2) {
    session.Get(fields[1]);
  } else if (command == "set" && fields.size() == 3) {
    session.Set(fields[1], fields[2]);
  } else if (command == "start") {
    if (!session.Start(input)) return false;
  } else if (command == "end" || command == "cancel") {
    session.End();
  } else if (command == "close") {
    session.Close();
  } else {
    // An unknown command, or a known one with the wrong number of fields, ends the process with
    // status 4.
    return false;
  }
  // A failed flush means the layer's end is gone, so serving stops.
  return std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  long long parent = 0;
  // from_chars must parse a number from the start of argv[1] for the helper to run; otherwise the
  // process exits with status 2.
  if (argc != 2 || std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), parent).ec != std::errc()) {
    std::fprintf(stderr, "usage: %s PARENT (started by the Quillon hardware layer)\n", argv[0]);
    return 2;
  }
  // Ends with the thread that started it; a parent gone already is not waited for.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, the helper has already been reparented, so
  // getppid no longer matches and it exits.
  if (getppid() != static_cast<pid_t>(parent)) return 0;
  SANE_Int version = 0;
  if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return 3;
  int status = 0;
  {
    Session session;
    Input input;
    std::string line;
    while (input.Line(line)) {
      if (!Serve(session, input, line)) {
        // Status 4 tells the layer the helper stopped on a request it could not serve, as distinct
        // from 3 for a failed sane_init and 0 for end of input.
        status = 4;
        break;
      }
    }
  }
  sane_exit();
  return status;
}
