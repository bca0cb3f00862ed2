/*
 * Checks that the service address is added to the `connect-src` part of a policy text and that the
 * built-in policy permits WebAssembly.
 */
#include <gtest/gtest.h>

#include "core/content_policy.hpp"

using tarvel::host::content_security_policy;

TEST(ContentPolicy, TheServiceOriginJoinsConnectSrcOnly) {
  struct Row {
    const char* base;
    const char* expected;
  };
  // Without `connect-src` a browser falls back to `default-src`; the new directive in the third
  // row therefore has to repeat 'self'.
  const Row rows[] = {
      {"default-src 'self'; connect-src 'self'; object-src 'none'",
       "default-src 'self'; connect-src 'self' http://localhost:8787; object-src 'none'"},
      {"default-src 'self'; connect-src 'self'", "default-src 'self'; connect-src 'self' http://localhost:8787"},
      {"default-src 'self'", "default-src 'self'; connect-src 'self' http://localhost:8787"},
  };
  for (const Row& r : rows) EXPECT_EQ(content_security_policy(r.base, "http://localhost:8787"), r.expected) << r.base;
  EXPECT_NE(std::string(tarvel::host::built_in_policy()).find("script-src 'self' 'wasm-unsafe-eval'"), std::string::npos);
}
