/*
 * Turns the command line and the environment into one Config, or throws UsageError at the first
 * value it can't accept. parseServeConfig has parseFlags sort the arguments by name, then asks
 * pick for one setting after another. A flag wins over the environment, and a setting found in
 * neither keeps the default written in Config. The integer parsers check length and characters
 * before converting, so the conversions themselves can't overflow. The environment comes in as a
 * function, so a caller can supply its own values in place of the process's.
 */
#include "config.hpp"

#include <algorithm>
#include <cstdlib>

#include "validation.hpp"

namespace tarvel::ls {

// Copies the value, because the pointer from getenv may stop being valid once the environment
// changes. A variable set to nothing gives an empty string here, unlike an unset one.
std::optional<std::string> systemEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

// Knows names but not meanings: values come back as raw text, in the order given, and a flag that
// was not given has no entry. Each entry in the result therefore holds at least one value, which
// pick relies on.
std::map<std::string, std::vector<std::string>> parseFlags(const std::vector<std::string>& args,
                                                           const std::vector<FlagSpec>& specs) {
  std::map<std::string, std::vector<std::string>> out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) throw UsageError("unexpected argument: " + arg);
    std::string name = arg.substr(2);
    std::optional<std::string> value;
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const FlagSpec* spec = nullptr;
    for (const auto& s : specs) {
      if (s.name == name) spec = &s;
    }
    if (!spec) throw UsageError("unknown option: --" + name);
    if (!value) {
      if (i + 1 >= args.size()) throw UsageError("--" + name + " needs a value");
      // The next argument is taken whatever it looks like, even when it starts with "--", and the
      // index moves past it so that it isn't read as an option.
      value = args[++i];
    }
    auto& values = out[name];
    // operator[] has just created the entry if it was missing, so a non-empty list means the flag
    // came earlier on the line.
    if (!values.empty() && !spec->repeatable) throw UsageError("--" + name + " given twice");
    values.push_back(*value);
  }
  return out;
}

namespace {

// Looks up one setting, flag before environment. An empty flag value is returned and left to the
// caller's parser, while an empty variable counts as unset. A null envName means the setting has
// no environment fallback.
std::optional<std::string> pick(const std::map<std::string, std::vector<std::string>>& flags,
                                const std::string& flag, const EnvLookup& env,
                                const char* envName) {
  if (auto it = flags.find(flag); it != flags.end()) return it->second.back();
  if (envName) {
    if (auto value = env(envName); value && !value->empty()) return value;
  }
  return std::nullopt;
}

int parsePort(const std::string& text) {
  // Five digits at most keep std::stoi within range; what is left to catch is 65536 to 99999. Port
  // 0 passes and asks for a free port.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError("invalid port: " + text);
  int port = std::stoi(text);
  if (port > 65535) throw UsageError("invalid port: " + text);
  return port;
}

// Whole or decimal seconds, at most a day: "20", "2.5".
std::chrono::milliseconds parseSeconds(const std::string& text) {
  size_t dot = text.find('.');
  std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  // Needs digits before the dot and, if there is a dot, one to three after it, so ".5", "2." and
  // "1.2345" are refused. Signs and exponents fail the digit test.
  bool ok = !whole.empty() && whole.size() <= 5 &&
            whole.find_first_not_of("0123456789") == std::string::npos &&
            (dot == std::string::npos || (!fraction.empty() && fraction.size() <= 3 &&
                                          fraction.find_first_not_of("0123456789") ==
                                              std::string::npos));
  if (!ok) throw UsageError("invalid number of seconds: " + text);
  // Padding with zeros turns the fraction into milliseconds: "2.5" has the fraction "5", which
  // becomes "500", giving 2 * 1000 + 500 = 2500. Without a dot the fraction becomes "000".
  fraction.resize(3, '0');
  long long ms = std::stoll(whole) * 1000 + std::stoll(fraction);
  // Exactly 86400 seconds is still accepted; 86400.001 is not.
  if (ms > 24LL * 3600 * 1000) throw UsageError("invalid number of seconds: " + text);
  return std::chrono::milliseconds(ms);
}

// The length and digit tests run before std::stol, so the conversion can't throw. The limit itself
// is accepted: with max 3600, "3600" passes and "3601" is refused.
int parseCount(const std::string& flag, const std::string& text, int max) {
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stol(text) > max)
    throw UsageError("invalid value for --" + flag + ": " + text);
  return std::stoi(text);
}

// A share from 0 to 1: "0", "0.25", "1".
double parseShare(const std::string& flag, const std::string& text) {
  size_t used = 0;
  // Starts outside the accepted range, so text that std::stod throws on, the empty string
  // included, is refused by the check below.
  double value = -1;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
  }
  // Comparing used with the length refuses trailing characters such as "0.5x". The negated form of
  // the range test also refuses NaN, for which both comparisons are false.
  if (used != text.size() || !(value >= 0 && value <= 1))
    throw UsageError("invalid value for --" + flag + " (0 to 1): " + text);
  return value;
}

// Fills in the switches for tests of the mail screens; one that isn't set leaves its default in
// config. The on/off switches are on for exactly "1", so "true" or "yes" turns them off without an
// error.
void readMailSwitches(const std::map<std::string, std::vector<std::string>>& flags,
                      const EnvLookup& env, Config& config) {
  if (auto v = pick(flags, "mail-delay-ms", env, "TARVEL_MAIL_DELAY_MS"))
    config.mailDelay = std::chrono::milliseconds(parseCount("mail-delay-ms", *v, 600000));
  if (auto v = pick(flags, "mail-failure-rate", env, "TARVEL_MAIL_FAILURE_RATE"))
    config.mailFailureRate = parseShare("mail-failure-rate", *v);
  if (auto v = pick(flags, "send-failures", env, "TARVEL_SEND_FAILURES"))
    config.sendFailures = parseCount("send-failures", *v, 1000000);
  if (auto v = pick(flags, "outlook-throttle", env, "TARVEL_OUTLOOK_THROTTLE"))
    config.outlookThrottleSeconds = parseCount("outlook-throttle", *v, 3600);
  // 0 is raised to 1, so the interval between throttled requests stays at least one request.
  if (auto v = pick(flags, "outlook-throttle-every", env, "TARVEL_OUTLOOK_THROTTLE_EVERY"))
    config.outlookThrottleEvery = std::max(1, parseCount("outlook-throttle-every", *v, 1000000));
  if (auto v = pick(flags, "stream-silent-after", env, "TARVEL_STREAM_SILENT_AFTER"))
    config.streamSilentAfter = parseSeconds(*v);
  if (auto v = pick(flags, "new-mail-seconds", env, "TARVEL_NEW_MAIL_SECONDS"))
    config.newMailEvery = parseSeconds(*v);
  if (auto v = pick(flags, "large-mailbox", env, "TARVEL_LARGE_MAILBOX"))
    config.largeMailbox = *v == "1";
  if (auto v = pick(flags, "connect-any-address", env, "TARVEL_CONNECT_ANY_ADDRESS"))
    config.connectAnyAddress = *v == "1";
  if (auto v = pick(flags, "imap-plain-loopback", env, "TARVEL_IMAP_PLAIN_LOOPBACK"))
    config.imapPlainOnLoopback = *v == "1";
}

// Fills config.ai in the same way. The mode and failure words are matched exactly, and an unknown
// word stops the start with a UsageError instead of falling back to a default.
void readAiSettings(const std::map<std::string, std::vector<std::string>>& flags,
                    const EnvLookup& env, Config& config) {
  if (auto v = pick(flags, "ai", env, "TARVEL_AI")) {
    if (*v == "off") config.ai.mode = ai::Mode::Off;
    else if (*v == "stand-in") config.ai.mode = ai::Mode::StandIn;
    else throw UsageError("invalid value for --ai (off or stand-in): " + *v);
  }
  if (auto v = pick(flags, "ai-provider-url", env, "TARVEL_AI_PROVIDER_URL")) config.ai.providerUrl = *v;
  // The key only from the environment: a flag would show in the process list.
  if (auto key = env("TARVEL_AI_PROVIDER_KEY")) config.ai.providerKey = *key;
  if (auto v = pick(flags, "ai-failure", env, "TARVEL_AI_FAILURE")) {
    if (*v == "none") config.ai.failure = ai::Failure::None;
    else if (*v == "error") config.ai.failure = ai::Failure::ServerError;
    else if (*v == "no-text") config.ai.failure = ai::Failure::NoText;
    else if (*v == "slow") config.ai.failure = ai::Failure::Slow;
    else throw UsageError("invalid value for --ai-failure (none, error, no-text, slow): " + *v);
  }
  if (auto v = pick(flags, "ai-slow-ms", env, "TARVEL_AI_SLOW_MS"))
    config.ai.slowDelay = std::chrono::milliseconds(parseCount("ai-slow-ms", *v, 600000));
  if (auto v = pick(flags, "ai-model", env, "TARVEL_AI_MODEL")) config.ai.model = *v;
  // 0 is raised to 1 here, whereas the two request and token limits below are stored as given, 0
  // included.
  if (auto v = pick(flags, "ai-max-tokens", env, "TARVEL_AI_MAX_TOKENS"))
    config.ai.maxTokens = std::max(1, parseCount("ai-max-tokens", *v, 100000));
  if (auto v = pick(flags, "ai-requests-per-minute", env, "TARVEL_AI_REQUESTS_PER_MINUTE"))
    config.ai.requestsPerMinute = parseCount("ai-requests-per-minute", *v, 100000);
  if (auto v = pick(flags, "ai-daily-tokens", env, "TARVEL_AI_DAILY_TOKENS"))
    config.ai.dailyTokens = parseCount("ai-daily-tokens", *v, 1000000000);
}

std::string normaliseOrigin(std::string origin) {
  origin = trim(origin);
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin;
}

}  // namespace

// Follows the XDG convention: XDG_DATA_HOME if set, otherwise .local/share under HOME. With
// neither there is no sensible place to write, so it throws instead of using the working
// directory.
std::filesystem::path defaultDataDir(const EnvLookup& env) {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty())
    return std::filesystem::path(*xdg) / "tarvel-localservice";
  if (auto home = env("HOME"); home && !home->empty())
    return std::filesystem::path(*home) / ".local" / "share" / "tarvel-localservice";
  throw UsageError("no data directory: set --data-dir, TARVEL_DATA_DIR or HOME");
}

// Takes the parsed flags, so a command with its own flag list can find the same directory. The
// default is worked out only when neither the flag nor TARVEL_DATA_DIR gives one, so a missing
// HOME does no harm then.
std::filesystem::path dataDirFrom(const std::map<std::string, std::vector<std::string>>& flags,
                                  const EnvLookup& env) {
  if (auto dir = pick(flags, "data-dir", env, "TARVEL_DATA_DIR")) return *dir;
  return defaultDataDir(env);
}

// A new flag has to be listed here as well as read below, or parseFlags refuses it as unknown.
// Only allowed-origin may be repeated.
Config parseServeConfig(const std::vector<std::string>& args, const EnvLookup& env) {
  auto flags = parseFlags(args, {{"port"},
                                 {"host"},
                                 {"data-dir"},
                                 {"web-root"},
                                 {"downloads-dir"},
                                 {"log-requests"},
                                 {"allowed-origin", true},
                                 {"allow-dev-origin"},
                                 {"public-url"},
                                 {"client-address-header"},
                                 {"connections-per-client"},
                                 {"password-hash"},
                                 {"sync-seconds"},
                                 {"sync-failure"},
                                 {"mail-delay-ms"},
                                 {"mail-failure-rate"},
                                 {"send-failures"},
                                 {"outlook-throttle"},
                                 {"outlook-throttle-every"},
                                 {"stream-silent-after"},
                                 {"new-mail-seconds"},
                                 {"large-mailbox"},
                                 {"connect-any-address"},
                                 {"imap-plain-loopback"},
                                 {"ai"},
                                 {"ai-provider-url"},
                                 {"ai-failure"},
                                 {"ai-slow-ms"},
                                 {"ai-model"},
                                 {"ai-max-tokens"},
                                 {"ai-requests-per-minute"},
                                 {"ai-daily-tokens"},
                                 {"operator-email"}});
  Config config;
  if (auto port = pick(flags, "port", env, "TARVEL_PORT")) config.port = parsePort(*port);
  // The null name means there is no environment fallback: listening on another address takes an
  // explicit flag.
  if (auto host = pick(flags, "host", env, nullptr)) config.host = *host;
  config.dataDir = dataDirFrom(flags, env);
  if (auto root = pick(flags, "web-root", env, "TARVEL_WEB_ROOT")) config.webRoot = *root;
  if (auto dir = pick(flags, "downloads-dir", env, "TARVEL_DOWNLOADS_DIR")) config.downloadsDir = *dir;
  if (auto log = pick(flags, "log-requests", env, "TARVEL_LOG_REQUESTS")) config.logRequests = *log == "1";

  // The two sources are not merged: once the flag appears, TARVEL_ALLOWED_ORIGINS is ignored.
  std::vector<std::string> origins;
  if (auto it = flags.find("allowed-origin"); it != flags.end()) {
    origins = it->second;
  } else if (auto list = env("TARVEL_ALLOWED_ORIGINS"); list && !list->empty()) {
    size_t start = 0;
    // The last piece has no comma after it, so end becomes the length and start then passes it,
    // which ends the loop. "a,,b" gives "a", "" and "b"; the empty piece is dropped below.
    while (start <= list->size()) {
      size_t end = list->find(',', start);
      if (end == std::string::npos) end = list->size();
      origins.push_back(list->substr(start, end - start));
      start = end + 1;
    }
  }
  for (auto& origin : origins) {
    origin = normaliseOrigin(origin);
    // If nothing but empty entries was given, the list stays empty, which Config defines as using
    // the default origins.
    if (!origin.empty()) config.allowedOrigins.push_back(origin);
  }
  if (auto dev = pick(flags, "allow-dev-origin", env, "TARVEL_ALLOW_DEV_ORIGIN"))
    config.allowDevOrigin = *dev == "1";
  if (auto url = pick(flags, "public-url", env, "TARVEL_PUBLIC_URL")) {
    config.publicUrl = normaliseOrigin(*url);
    // The scheme is matched in lower case at the very start, so "example.org" without a scheme is
    // refused, and so is an empty value.
    if (config.publicUrl.rfind("http://", 0) != 0 && config.publicUrl.rfind("https://", 0) != 0)
      throw UsageError("--public-url must be an http or https address");
  }
  if (auto header = pick(flags, "client-address-header", env, "TARVEL_CLIENT_ADDRESS_HEADER"))
    config.clientAddressHeader = trim(*header);
  if (auto limit = pick(flags, "connections-per-client", env, nullptr)) {
    // At most six digits, and not 0, so the accepted range is 1 to 999999. The order matters:
    // std::stoul runs after the digit test and so can't throw.
    if (limit->empty() || limit->size() > 6 ||
        limit->find_first_not_of("0123456789") != std::string::npos || std::stoul(*limit) == 0)
      throw UsageError("invalid number of connections: " + *limit);
    config.connectionsPerClient = std::stoul(*limit);
  }

  if (auto cost = pick(flags, "password-hash", env, "TARVEL_PASSWORD_HASH")) {
    if (*cost == "interactive") {
      config.passwordCost = PasswordCost::Interactive;
    } else if (*cost == "fast") {
      config.passwordCost = PasswordCost::Fast;
    } else {
      throw UsageError("--password-hash must be interactive or fast");
    }
  }
  if (auto seconds = pick(flags, "sync-seconds", env, "TARVEL_SYNC_SECONDS"))
    config.syncDuration = parseSeconds(*seconds);
  if (auto failure = pick(flags, "sync-failure", env, "TARVEL_SYNC_FAILURE")) {
    if (*failure == "none") {
      config.syncFailure = SyncFailure::None;
    } else if (*failure == "stall") {
      config.syncFailure = SyncFailure::Stall;
    } else if (*failure == "unknown-total") {
      config.syncFailure = SyncFailure::UnknownTotal;
    } else {
      throw UsageError("--sync-failure must be none, stall or unknown-total");
    }
  }
  readMailSwitches(flags, env, config);
  readAiSettings(flags, env, config);
  if (auto email = pick(flags, "operator-email", env, "TARVEL_OPERATOR_EMAIL")) {
    auto address = normalisedAddress(*email);
    // The address is stored in its normalised form, and the pointer is tested before it is
    // followed.
    if (!address || !looksLikeEmail(*address))
      throw UsageError("--operator-email must be an e-mail address");
    config.operatorEmail = *address;
  }
  return config;
}

std::vector<std::string> defaultOrigins(int port, bool withDevOrigin) {
  std::vector<std::string> out = {"http://localhost:" + std::to_string(port),
                                  "http://127.0.0.1:" + std::to_string(port)};
  if (withDevOrigin) out.push_back(kDevOrigin);
  out.push_back("tarvel-app://app");
  return out;
}

}  // namespace tarvel::ls
