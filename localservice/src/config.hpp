// Settings of the local service: command-line flags, each with an environment fallback.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ai_service.hpp"
#include "clock.hpp"
#include "crypto.hpp"

namespace tarvel::ls {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> systemEnv(const std::string& name);

// How the stand-in's first synchronisation of a newly connected mailbox goes; the failures are
// switches for tests of the import screens.
enum class SyncFailure {
  None,          // counts, then imports everything over the sync duration
  Stall,         // stops for good part of the way through
  UnknownTotal,  // never finishes counting
};

struct Config {
  std::string host = "127.0.0.1";
  int port = 8787;  // 0: any free port
  std::filesystem::path dataDir;
  std::filesystem::path webRoot;             // empty: no interface files are served
  std::filesystem::path downloadsDir;        // empty: "/downloads/…" is not served
  bool logRequests = false;                  // one line per request on stderr (no query strings)
  std::vector<std::string> allowedOrigins;   // empty: defaultOrigins(bound port)
  bool allowDevOrigin = false;               // the development server's origin joins the defaults
  // The address users reach the service at when a proxy fronts it; https makes cookies Secure.
  std::string publicUrl;
  // A header the proxy sets to the client's address (its last entry counts), e.g.
  // X-Forwarded-For; empty: the connection's own address, and no header is believed.
  std::string clientAddressHeader;
  size_t workers = 0;                        // request workers; 0: chosen from the cores
  size_t connectionsPerClient = 512;         // open connections per client address, then 503
  size_t partialHeadsPerClient = 32;        // connections of one address still sending a head
  std::chrono::milliseconds headTimeout{10000};  // a head must be complete this soon
  size_t minBodyBytesPerSecond = 8 * 1024;   // a body that falls behind this rate …
  std::chrono::milliseconds bodyGrace{10000};  // … by more than this is given up
  std::chrono::milliseconds pingInterval{20000};  // change streams get a "ping" this often
  PasswordCost passwordCost = PasswordCost::Interactive;
  std::chrono::milliseconds syncDuration{20000};
  SyncFailure syncFailure = SyncFailure::None;
  std::shared_ptr<const Clock> clock;  // null: the system clock

  // Switches for tests of the mail screens; every one is off by default.
  std::chrono::milliseconds mailDelay{0};  // added to every mail request
  double mailFailureRate = 0;              // share of mail requests that fail with a 503
  int sendFailures = 0;                    // the first this many sends fail with a 503
  int outlookThrottleSeconds = 0;          // > 0: Outlook mail requests answer OUTLOOK_THROTTLED
  int outlookThrottleEvery = 1;            // … every this many requests
  std::optional<std::chrono::milliseconds> streamSilentAfter;  // streams then send nothing more
  std::chrono::milliseconds newMailEvery{0};  // > 0: new mail arrives in every mailbox this often
  bool largeMailbox = false;               // sample mailboxes of several thousand threads
  std::chrono::milliseconds searchDeadline{2000};  // a search is stopped after this
  std::int64_t storageQuotaBytes = 1024LL * 1024 * 1024;  // stored mail and records per user
  bool connectAnyAddress = false;          // any typed mailbox address counts as proven
  // Where the service tells the person running it something (codes to prove an address); null:
  // standard error.
  std::function<void(const std::string&)> console;
  bool imapPlainOnLoopback = false;        // mail servers on loopback may be reached without TLS

  // The assistant's model requests: the stand-in by default, off, or an outside provider.
  ai::Settings ai;

  // An account that is an operator whenever it exists (besides the first account of a fresh
  // database); empty: none.
  std::string operatorEmail;
};

// Flags given as "--name value" or "--name=value"; repeatable ones collect every value.
struct FlagSpec {
  std::string name;
  bool repeatable = false;
};
std::map<std::string, std::vector<std::string>> parseFlags(const std::vector<std::string>& args,
                                                           const std::vector<FlagSpec>& specs);

// The serve command's settings from its flags, falling back to the environment, then defaults.
Config parseServeConfig(const std::vector<std::string>& args, const EnvLookup& env);

std::filesystem::path defaultDataDir(const EnvLookup& env);
std::filesystem::path dataDirFrom(const std::map<std::string, std::vector<std::string>>& flags,
                                  const EnvLookup& env);
// The interface's own origins on this port and the desktop window; the development server's
// only when asked for.
std::vector<std::string> defaultOrigins(int port, bool withDevOrigin = false);
// The development server's origin (web/vite.config.ts).
inline constexpr const char* kDevOrigin = "http://localhost:5175";

}  // namespace tarvel::ls
