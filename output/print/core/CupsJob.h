// One CUPS job of one document, written as it is produced. The job is held while its document
// arrives and released only once CUPS has all of it: a job that breaks off is cancelled before
// any of it can print (also when the object goes unfinished).
//
// Threads: use on one thread (libcups keeps its connection per thread).
#pragma once

#include <cstddef>
#include <string>

#include "CupsDestination.h"
#include "output/image/ByteSink.h"

class CupsJob {
 public:
  explicit CupsJob(CupsDestination& destination) : m_destination(destination) {}
  ~CupsJob();
  CupsJob(const CupsJob&) = delete;
  CupsJob& operator=(const CupsJob&) = delete;

  // Creates the job titled title with the destination's options and starts its one document
  // of the MIME type format. False when the printer refuses it.
  bool Start(const std::string& title, const char* format);
  bool Write(const void* data, std::size_t size);
  // Ends the document and releases the job; true when CUPS took the whole job.
  bool Finish();
  // Cancels the job unless it was finished.
  void Abort();
  int Id() const { return m_id; }

 private:
  bool Release();

  CupsDestination& m_destination;
  std::string m_holdUntil;  // the user's own choice, restored on release
  int m_id = 0;
  bool m_documentStarted = false;
  bool m_finished = false;
};

// Sends what it is given into a started job; false when CUPS fails.
class CupsJobSink : public ByteSink {
 public:
  explicit CupsJobSink(CupsJob& job) : m_job(job) {}
  bool Write(const uint8_t* data, std::size_t size) override { return m_job.Write(data, size); }

 private:
  CupsJob& m_job;
};
