// Settings from flags and environment, and how the program starts and refuses to start.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli.hpp"
#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

EnvLookup envFrom(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Config, FlagsThenEnvironmentThenDefaults) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int port;
    std::string dataDir, webRoot;
    std::vector<std::string> origins;
  };
  const std::map<std::string, std::string> home = {{"HOME", "/home/u"}};
  const std::vector<Case> cases = {
      {{}, home, 8787, "/home/u/.local/share/tarvel-localservice", "", {}},
      {{}, {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/xdg"}}, 8787, "/xdg/tarvel-localservice", "", {}},
      {{},
       {{"HOME", "/h"},
        {"TARVEL_PORT", "9000"},
        {"TARVEL_DATA_DIR", "/d"},
        {"TARVEL_WEB_ROOT", "/w"},
        {"TARVEL_ALLOWED_ORIGINS", "http://a:1, http://b:2/,"}},
       9000, "/d", "/w", {"http://a:1", "http://b:2"}},
      {{"--port", "0", "--data-dir=/flag", "--web-root", "web/dist", "--allowed-origin",
        "http://x:1", "--allowed-origin=tarvel-app://app"},
       {{"HOME", "/h"}, {"TARVEL_PORT", "9000"}, {"TARVEL_DATA_DIR", "/d"},
        {"TARVEL_ALLOWED_ORIGINS", "http://a:1"}},
       0, "/flag", "web/dist", {"http://x:1", "tarvel-app://app"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Config config = parseServeConfig(c.args, envFrom(c.env));
    EXPECT_EQ(config.port, c.port);
    EXPECT_EQ(config.host, "127.0.0.1");
    EXPECT_EQ(config.dataDir, c.dataDir);
    EXPECT_EQ(config.webRoot, c.webRoot);
    EXPECT_EQ(config.allowedOrigins, c.origins);
  }
  EXPECT_EQ(defaultOrigins(8787), (std::vector<std::string>{"http://localhost:8787",
                                                            "http://127.0.0.1:8787",
                                                            "tarvel-app://app"}));
  EXPECT_EQ(defaultOrigins(8787, true), (std::vector<std::string>{"http://localhost:8787",
                                                                  "http://127.0.0.1:8787",
                                                                  "http://localhost:5175",
                                                                  "tarvel-app://app"}));
  EXPECT_TRUE(parseServeConfig({"--allow-dev-origin", "1"}, envFrom(home)).allowDevOrigin);
  EXPECT_FALSE(parseServeConfig({}, envFrom(home)).allowDevOrigin);
  EXPECT_EQ(parseServeConfig({}, envFrom({{"HOME", "/h"}, {"TARVEL_PUBLIC_URL", "https://m.nl/"}}))
                .publicUrl,
            "https://m.nl");
}

TEST(Config, SyncSwitches) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    long long durationMs;
    SyncFailure failure;
  };
  const std::vector<Case> cases = {
      {{}, {}, 20000, SyncFailure::None},
      {{"--sync-seconds", "2.5", "--sync-failure", "stall"}, {}, 2500, SyncFailure::Stall},
      {{}, {{"TARVEL_SYNC_SECONDS", "0"}, {"TARVEL_SYNC_FAILURE", "unknown-total"}}, 0,
       SyncFailure::UnknownTotal},
      {{"--sync-failure=none"}, {{"TARVEL_SYNC_FAILURE", "stall"}}, 20000, SyncFailure::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto env = c.env;
    env["HOME"] = "/h";
    Config config = parseServeConfig(c.args, envFrom(env));
    EXPECT_EQ(config.syncDuration.count(), c.durationMs);
    EXPECT_EQ(config.syncFailure, c.failure);
  }
}

TEST(Config, BadArgumentsAreRefused) {
  const auto env = envFrom({{"HOME", "/h"}});
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--port", "http"}, {"--port", "65536"}, {"--port", "-1"},
        {"--port"}, {"--nonsense", "1"}, {"stray"}, {"--port", "1", "--port", "2"},
        {"--password-hash", "slow"}, {"--sync-seconds", "ten"}, {"--sync-seconds", "1.2345"},
        {"--sync-seconds", "-1"}, {"--sync-seconds", "86401"}, {"--sync-failure", "sometimes"},
        {"--public-url", "ftp://x"}, {"--connections-per-client", "0"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_THROW(parseServeConfig(args, env), UsageError);
  }
  std::ostringstream out, err;
  EXPECT_EQ(runCommand({"--port", "http"}, env, out, err, [](Service&) {}), 2);
  EXPECT_NE(err.str().find("invalid port: http"), std::string::npos);
}

TEST(Startup, PrintsTheChosenPortAndServes) {
  TempDir dir;
  std::ostringstream out, err;
  int status = -1;
  int rc = runCommand({"--port", "0", "--data-dir", (dir.path() / "data").string(),
                       "--password-hash", "fast"},
                      systemEnv, out, err, [&](Service& service) {
                        std::string line = out.str();
                        EXPECT_EQ(line, serviceBanner(service.port()) + "\n");
                        int port = std::stoi(line.substr(line.rfind(':') + 1));
                        status = request(port, "GET", "/api/health").status;
                      });
  EXPECT_EQ(rc, 0) << err.str();
  EXPECT_EQ(status, 200);
}

TEST(Startup, PortInUseFailsClearly) {
  TestService running;
  TempDir dir;
  std::ostringstream out, err;
  bool served = false;
  int rc = runCommand({"--port", std::to_string(running.port()), "--data-dir",
                       (dir.path() / "data").string()},
                      systemEnv, out, err, [&](Service&) { served = true; });
  EXPECT_EQ(rc, 1);
  EXPECT_FALSE(served);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("already in use"), std::string::npos) << err.str();
  EXPECT_EQ(running.get("/api/health").status, 200);
}

TEST(Startup, DataDirThatCannotBeCreatedFailsClearly) {
  TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  std::ostringstream out, err;
  int rc = runCommand({"--port", "0", "--data-dir", (dir.path() / "file" / "data").string()},
                      systemEnv, out, err, [](Service&) {});
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err.str().find("cannot create the data directory"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace tarvel::ls::test
