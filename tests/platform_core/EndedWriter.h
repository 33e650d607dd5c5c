// The writer's stamp of a process that has ended: what a killed run's temporary names carry.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "WriterStamp.h"

inline std::string StampOfAnEndedProcess() {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string stamp = writer_stamp::OfThisProcess();
    (void)!::write(pipeEnds[1], stamp.data(), stamp.size());
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  char buffer[64] = {};
  const ssize_t got = child > 0 ? ::read(pipeEnds[0], buffer, sizeof buffer - 1) : -1;
  ::close(pipeEnds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}
