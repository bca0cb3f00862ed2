#include <signal.h>

#include <iostream>

#include "cli.hpp"
#include "server.hpp"

int main(int argc, char** argv) {
  // Block the stop signals before any thread starts, so every thread inherits the mask and the
  // main thread alone receives them through sigwait.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> args(argv + 1, argv + argc);
  return tarvel::ls::runCommand(args, tarvel::ls::systemEnv, std::cout, std::cerr,
                                [&](tarvel::ls::Service&) {
                                  int received = 0;
                                  sigwait(&stopSignals, &received);
                                });
}
