// The local service: the HTTP server with the API under /api and the interface files elsewhere.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "config.hpp"

namespace tarvel::ls {

class EventHub;
class UserStore;

class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Service {
 public:
  // Creates the data directory and opens the database. Throws StartupError.
  explicit Service(Config config);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Binds the listening socket and returns the port (the chosen one for port 0).
  int bind();
  // Serves on a background thread until stop().
  void start();
  void stop();

  int port() const;
  const Config& config() const;
  UserStore& users();
  EventHub& events();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The line scripts and tests read the port from.
std::string serviceBanner(int port);

}  // namespace tarvel::ls
