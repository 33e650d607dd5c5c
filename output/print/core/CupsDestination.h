// One CUPS destination (a local queue or a network printer) and what CUPS tells of it: its
// media, the default one and its resolution. Sizes of media are CUPS's, in hundredths of a
// millimetre.
//
// Threads: libcups keeps its connection and last error per thread; use an object on the thread
// that opened it. Errors: the functions that fail leave CUPS's own error in LastCupsError().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <cups/cups.h>

struct CupsError {
  int code = 0;  // an IPP status code
  std::string text;
};

// CUPS's last error on this thread.
CupsError LastCupsError();

// The destinations' names in CUPS's order (its sorted list of local queues and network
// printers, the user's defaults applied). False when CUPS cannot be asked.
bool ListCupsDestinations(std::vector<std::string>& names);

class CupsDestination {
 public:
  // Null when CUPS knows no such destination. The destination carries the user's own default
  // options (the lpoptions file) on top of the printer's.
  static std::unique_ptr<CupsDestination> Open(const std::string& name);
  ~CupsDestination();
  CupsDestination(const CupsDestination&) = delete;
  CupsDestination& operator=(const CupsDestination&) = delete;

  cups_dest_t* Dest() const { return m_dest; }
  // The printer's capabilities, asked on first use; null when the printer cannot be asked.
  cups_dinfo_t* Info();
  std::string DeviceUri() const;

  // The media the job prints on: the user's default, else the printer's; false when there is none.
  bool DefaultMedia(cups_size_t& size);
  std::vector<cups_size_t> Media();
  // The media's name in the user's language, or its PWG name.
  std::string MediaName(const cups_size_t& size);
  // The default resolution in dots per inch (the horizontal one); 0 when the printer names none.
  int Resolution();

 private:
  explicit CupsDestination(cups_dest_t* dest) : m_dest(dest) {}

  cups_dest_t* m_dest;
  cups_dinfo_t* m_info = nullptr;
};

// Makes options the user's own defaults of destination name, as lpoptions writes them (the
// lpoptions file of the user, or the server root's for root). False with CUPS's error.
bool SetCupsUserDefaults(const std::string& name, int numOptions, const cups_option_t* options);
