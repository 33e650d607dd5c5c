// A CUPS scheduler of a test's own: cupsd started from a configuration, socket, spool and logs
// inside the test's folder, never the machine's CUPS. While it lives, CUPS_SERVER points at its
// socket and CUPS_SERVERROOT and HOME at folders of its own, so that libcups on every thread of
// the process, and the CUPS tools, talk to it and keep the user's options inside the folder.
// It is stopped by its own process id. Use one per process: libcups keeps the HOME and
// CUPS_SERVERROOT it saw first (ctest runs each discovered test in a process of its own).
//
// Queues are file: queues whose driver passes PDF on after CUPS's pdftopdf filter, so every job
// ends as a PDF file that a test can read back.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

class PrivateCups {
 public:
  // Starts cupsd under folder (which must exist) and waits until it answers.
  explicit PrivateCups(const std::filesystem::path& folder);
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // False when cupsd could not start at all; Why() then says why.
  bool Started() const { return m_pid > 0; }
  const std::string& Why() const { return m_why; }
  const std::filesystem::path& Socket() const { return m_socket; }

  // Adds an enabled queue that accepts jobs and writes each one to OutputOf(name); its default
  // paper is pageSize ("Letter" or "A4"), its resolution 300 dpi.
  bool AddFileQueue(const std::string& name, const std::string& pageSize = "Letter");
  std::filesystem::path OutputOf(const std::string& name) const;
  // The queue stops accepting jobs.
  bool Reject(const std::string& name);
  bool Remove(const std::string& name);

  // Waits until the job ends; its final IPP job state (9 completed, 8 aborted, 7 cancelled), or 0
  // when it has not ended within the timeout.
  int WaitForJob(int jobId, std::chrono::seconds timeout = std::chrono::seconds(60));
  // The ids of every job the scheduler knows of, in any state.
  std::vector<int> Jobs();
  // The job's title ("job-name"), empty when unknown.
  std::string JobName(int jobId);
  // The end of the scheduler's error log, for a failure message.
  std::string LogTail() const;

 private:
  bool WriteConfiguration();
  bool WaitUntilAnswering();
  bool RunTool(std::vector<std::string> arguments);

  std::filesystem::path m_root;
  std::filesystem::path m_socket;
  pid_t m_pid = -1;
  std::string m_why;
  std::vector<std::pair<std::string, std::string>> m_savedEnvironment;
};
