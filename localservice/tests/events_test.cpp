// The change stream and the service under many open connections: streams receive what is
// published for their user, end when the service stops, and never keep requests waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "event_hub.hpp"
#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

std::int64_t userIdOf(TestService& svc, const std::string& token) {
  return std::stoll(svc.get("/api/users/me", bearer(token)).parsed()["user"]["id"].get<std::string>());
}

TEST(EventStream, EveryOpenStreamOfTheUserGetsTheEventAndStopEndsThem) {
  TestService svc;
  std::string token = svc.registerUser("stream@example.nl");
  std::string other = svc.registerUser("other@example.nl");

  // The two ways a window authenticates its stream: the query token and the header.
  RawConnection byQuery(svc.port()), byHeader(svc.port()), otherUser(svc.port());
  byQuery.send(streamRequest("?access_token=" + token));
  byHeader.send(streamRequest("", "Authorization: Bearer " + token + "\r\n"));
  otherUser.send(streamRequest("?access_token=" + other));
  for (auto* stream : {&byQuery, &byHeader, &otherUser}) {
    ASSERT_TRUE(stream->readUntil("event: hello\ndata: ")) << stream->received();
    EXPECT_EQ(stream->received().rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_NE(stream->received().find("Content-Type: text/event-stream"), std::string::npos);
    EXPECT_NE(stream->received().find("Transfer-Encoding: chunked"), std::string::npos);
  }

  EXPECT_EQ(svc.service().events().publish(userIdOf(svc, token), "mail.new",
                                           {{"connectionId", "conn-1"}}),
            2u);
  for (auto* stream : {&byQuery, &byHeader}) {
    EXPECT_TRUE(stream->readUntil("event: mail.new\ndata: {\"connectionId\":\"conn-1\"}\n\n"))
        << stream->received();
  }

  svc.service().stop();
  for (auto* stream : {&byQuery, &byHeader, &otherUser}) {
    EXPECT_TRUE(stream->readToEnd());
    EXPECT_EQ(stream->received().substr(stream->received().size() - 5), "0\r\n\r\n");
  }
  EXPECT_EQ(otherUser.received().find("mail.new"), std::string::npos);
}

TEST(EventStream, TheQueryTokenCountsForTheStreamOnly) {
  TestService svc;
  std::string token = svc.registerUser("query@example.nl");
  EXPECT_EQ(svc.get("/api/users/me?access_token=" + token).status, 401);
  auto anonymous = svc.get("/api/mail/events");
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_EQ(anonymous.parsed()["code"], "UNAUTHORIZED");
  EXPECT_EQ(svc.get("/api/mail/events?access_token=made-up").status, 401);
}

TEST(EventStream, ADisconnectedStreamIsDropped) {
  TestService svc;
  std::string token = svc.registerUser("gone@example.nl");
  std::int64_t user = userIdOf(svc, token);
  {
    RawConnection stream(svc.port());
    stream.send(streamRequest("?access_token=" + token));
    ASSERT_TRUE(stream.readUntil("event: hello"));
  }
  // The hub learns of the close when it next writes; a closed socket fails that write at the
  // latest on the second attempt.
  size_t reached = 1;
  for (int i = 0; i < 2000 && reached > 0; ++i) {
    reached = svc.service().events().publish(user, "ping", {});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(reached, 0u);
  EXPECT_EQ(svc.service().events().openStreams(user), 0u);
}

TEST(Load, OpenStreamsAndIdleConnectionsLeaveRequestsAnswered) {
  // Fewer workers than streams and idle connections together: none of them may hold one.
  TestService svc([](Config& c) { c.workers = 2; });
  std::string token = svc.registerUser("many@example.nl");
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < 50; ++i) {
    open.push_back(std::make_unique<RawConnection>(svc.port()));
    open.back()->send(streamRequest("?access_token=" + token));
  }
  for (auto& stream : open) ASSERT_TRUE(stream->readUntil("event: hello"));
  // Keep-alive connections that asked once and stay idle.
  for (int i = 0; i < 10; ++i) {
    open.push_back(std::make_unique<RawConnection>(svc.port()));
    open.back()->send("GET /api/health HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(open.back()->response().status, 200);
  }
  EXPECT_EQ(svc.get("/api/health").status, 200);
  EXPECT_EQ(svc.get("/api/users/me", bearer(token)).status, 200);
}

TEST(Load, KeepAliveConnectionCarriesSequentialAndPipelinedRequests) {
  TestService svc;
  RawConnection conn(svc.port());
  const std::string health = "GET /api/health HTTP/1.1\r\nHost: localhost\r\n\r\n";
  ASSERT_TRUE(conn.send(health));
  ASSERT_TRUE(conn.readUntil("\"ok\":true"));
  // Two at once: the second waits in the read buffer and is answered too.
  ASSERT_TRUE(conn.send(health + health));
  EXPECT_TRUE(conn.readUntil("\"ok\":true", 3)) << conn.received();
}

TEST(Load, ConnectionsBeyondTheClientsLimitAreAnswered503) {
  TestService svc([](Config& c) { c.connectionsPerClient = 3; });
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawConnection>(svc.port()));
  auto refused = svc.get("/api/health");
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.header("Retry-After"), "2");
  EXPECT_EQ(refused.parsed()["code"], "TOO_MANY_CONNECTIONS");
  held.clear();
  // The service notices the closed connections on its own; until then it keeps refusing.
  int status = 0;
  for (int i = 0; i < 200 && status != 200; ++i) status = svc.get("/api/health").status;
  EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace tarvel::ls::test
