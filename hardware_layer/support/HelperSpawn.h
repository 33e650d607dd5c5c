// How the layer starts each of its helper processes (the PDF page renderer, the SANE helper,
// the mail sender) with posix_spawn: the helper reads its requests on standard input and answers
// on standard output, holds no other descriptor of the layer's, and starts with the default
// signal mask and handlers, whatever the starting thread blocks.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

namespace fenrowe {

struct HelperSpawn {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;

  HelperSpawn(int requests, int answers) {
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, requests, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, answers, STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~HelperSpawn() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  HelperSpawn(const HelperSpawn&) = delete;
  HelperSpawn& operator=(const HelperSpawn&) = delete;
};

}  // namespace fenrowe
