/*
 * Runs the command line: it picks a command from the first argument, runs the service or issues a
 * one-time sign-in token, and turns the outcome into an exit code. Both commands report wrong
 * usage by throwing UsageError, which runCommand answers with the usage text and code 2; other
 * exceptions become one line and code 1. Results go to `out` and messages about problems to an
 * error stream, so a script can read the output by itself. Environment, streams and the wait for a
 * stop are passed in, which lets a caller replace them.
 */
#include "cli.hpp"

#include <iostream>

#include "clock.hpp"
#include "crypto.hpp"
#include "database.hpp"
#include "server.hpp"
#include "users.hpp"
#include "validation.hpp"

namespace tarvel::ls {

namespace {

// Goes to `out` when help is asked for and to `err` after a usage error. The raw string is printed
// exactly as laid out here, and nothing ties it to the flag parsing, so a changed option or
// default has to be edited here too.
constexpr const char* kUsage = R"(Usage:
  tarvel-localservice [serve] [options]
      --port N              port to listen on (TARVEL_PORT, default 8787; 0 = any free port)
      --host H              address to listen on (default 127.0.0.1)
      --data-dir D          data directory (TARVEL_DATA_DIR,
                            default $XDG_DATA_HOME/tarvel-localservice)
      --web-root D          folder of the built interface (TARVEL_WEB_ROOT)
      --downloads-dir D     folder served at /downloads/: the update manifest latest.json
                            and the installers (TARVEL_DOWNLOADS_DIR)
      --log-requests 1      print method, path and status of every request to stderr;
                            query strings are left out, they may carry tickets (TARVEL_LOG_REQUESTS)
      --allowed-origin O    origin allowed to call the API with credentials; repeatable
                            (TARVEL_ALLOWED_ORIGINS, comma separated)
      --allow-dev-origin 1  also allow the interface's development server,
                            http://localhost:5175 (TARVEL_ALLOW_DEV_ORIGIN)
      --public-url U        the address users reach the service at behind a proxy; its origin
                            is allowed, and https makes the session cookie Secure
                            (TARVEL_PUBLIC_URL)
      --client-address-header H
                            the header the proxy puts the client's address in (its last
                            entry counts), e.g. X-Forwarded-For; without it no such header
                            is believed (TARVEL_CLIENT_ADDRESS_HEADER)
      --connections-per-client N
                            open connections one client address may hold; more are
                            answered 503 (default 512)
      --password-hash C     interactive (default) or fast (tests only; TARVEL_PASSWORD_HASH)
      --sync-seconds S      how long the first import of a newly connected sample mailbox
                            takes (TARVEL_SYNC_SECONDS, default 20; decimals allowed)
      --sync-failure F      none (default), stall or unknown-total: how first imports of newly
                            connected mailboxes go, for tests (TARVEL_SYNC_FAILURE)
      --operator-email A    the account with this address is an operator (administration
                            console, AI costs) besides the first account of a fresh database
                            (TARVEL_OPERATOR_EMAIL)
    Switches for tests of the mail screens (all off by default):
      --mail-delay-ms N     wait N ms before answering every mail request (TARVEL_MAIL_DELAY_MS)
      --mail-failure-rate F let this share (0 to 1) of mail requests fail with a 503
                            (TARVEL_MAIL_FAILURE_RATE)
      --send-failures N     the first N sends fail with a 503, the ones after go through
                            (TARVEL_SEND_FAILURES)
      --outlook-throttle S  Outlook mail requests answer 429 "OUTLOOK_THROTTLED:S:…"
                            (TARVEL_OUTLOOK_THROTTLE)
      --outlook-throttle-every K
                            … only every K-th Outlook mail request (default 1)
      --stream-silent-after S
                            change streams send nothing after S seconds, no pings either
                            (TARVEL_STREAM_SILENT_AFTER; 0: silent from the start)
      --new-mail-seconds S  new mail arrives in every connected mailbox every S seconds
                            (TARVEL_NEW_MAIL_SECONDS)
      --large-mailbox 1     newly connected sample mailboxes hold several thousand threads
                            (TARVEL_LARGE_MAILBOX)
      --connect-any-address 1
                            any typed mailbox address connects without a code, for tests
                            (TARVEL_CONNECT_ANY_ADDRESS)
  tarvel-localservice issue-login-token --email ADDRESS [--data-dir D]
      prints a one-time sign-in token, valid for 5 minutes; creates the account
      without a password when the address is new
)";

// Starts the service, hands control to `waitForStop` and stops the service when that returns. A
// failure on the way leaves as an exception, and runCommand picks the exit code.
int serve(const std::vector<std::string>& args, const EnvLookup& env, std::ostream& out,
          const std::function<void(Service&)>& waitForStop) {
  Config config = parseServeConfig(args, env);
  Service service(config);
  // The number for the banner comes from here and not from the config, since with --port 0 it is
  // known only after binding.
  int port = service.bind();
  // A missing index.html gives a warning and not an error, because the API works without the
  // interface. With no web root set there is nothing to warn about.
  if (!config.webRoot.empty() && !std::filesystem::is_regular_file(config.webRoot / "index.html")) {
    std::cerr << "warning: no index.html in the web root " << config.webRoot.string()
              << "; only the API is served" << std::endl;
  }
  service.start();
  // Printed after the start, and flushed by endl, so a program reading the output through a pipe
  // sees the port at once.
  out << serviceBanner(port) << std::endl;
  waitForStop(service);
  service.stop();
  return 0;
}

// Finds or creates the account and prints a token for it. The address is checked before the data
// directory or database is touched, so a typing mistake leaves nothing behind.
int issueLoginToken(const std::vector<std::string>& args, const EnvLookup& env,
                    std::ostream& out, std::ostream& err) {
  auto flags = parseFlags(args, {{"email"}, {"data-dir"}});
  auto email = flags.find("email");
  if (email == flags.end()) throw UsageError("issue-login-token needs --email");
  // When --email is repeated, the last one counts.
  auto normalised = normalisedAddress(email->second.back());
  if (!normalised) throw UsageError("not an e-mail address: " + trim(email->second.back()));
  const std::string& address = *normalised;

  auto dataDir = dataDirFrom(flags, env);
  std::error_code ec;
  // A directory that already exists is no error. With the error code overload a failure is
  // reported below together with the path.
  std::filesystem::create_directories(dataDir, ec);
  if (ec) {
    err << "cannot create the data directory " << dataDir.string() << ": " << ec.message() << "\n";
    return 1;
  }
  initCrypto();
  Database db(dataDir / "tarvel.sqlite3");
  UserStore users(db, PasswordCost::Interactive, systemClock());
  auto user = users.findByEmail(address);
  if (!user) {
    // Created without a password, so the token is the way in for a new account.
    user = users.create(address, std::nullopt, std::nullopt);
    // Another process may have created it in between.
    if (!user) user = users.findByEmail(address);
    if (!user) {
      err << "cannot create the account " << address << "\n";
      return 1;
    }
    // Goes to `err`, so that `out` holds just the token and a script can capture it whole.
    err << "created the account " << address << " (no password yet)\n";
  }
  out << users.issueLoginToken(user->id) << std::endl;
  return 0;
}

}  // namespace

// Help is recognised in the first position alone. Arguments that start with neither help nor a
// command name go to `serve` unchanged, so "--port 0" works without the word "serve", and a
// mistyped command ends up in the parsing of serve's options.
int runCommand(const std::vector<std::string>& args, const EnvLookup& env, std::ostream& out,
               std::ostream& err, const std::function<void(Service&)>& waitForStop) {
  try {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
      out << kUsage;
      return 0;
    }
    if (!args.empty() && args[0] == "issue-login-token")
      return issueLoginToken({args.begin() + 1, args.end()}, env, out, err);
    if (!args.empty() && args[0] == "serve")
      return serve({args.begin() + 1, args.end()}, env, out, waitForStop);
    return serve(args, env, out, waitForStop);
  } catch (const UsageError& e) {
    err << "tarvel-localservice: " << e.what() << "\n\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    err << "tarvel-localservice: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace tarvel::ls
