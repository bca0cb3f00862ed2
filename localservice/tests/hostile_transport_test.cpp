// The transport under hostile clients: slow heads, huge heads, bodies without a length and
// framing a proxy could read differently. Each row attacks a fresh service, which must still
// answer and stay within its memory bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Writes raw bytes to the service's port, because an ordinary HTTP client would not send such
// broken or unfinished requests. Each row opens its own connections, sends a head or body that
// breaks one rule, and reads the status, the error code and whether the connection closes. Hooks
// shorten the timeouts and lower the limits so that the rows finish quickly. runHostileRows works
// through the table with a budget of 64 MiB, counted in KiB.
constexpr long kMemoryBudgetKb = 64 * 1024;

// Builds a complete head, with the blank line that ends it. Each header line passed in must bring
// its own line ending, and a body is simply appended to the result.
std::string headOf(const std::string& requestLine, const std::string& headerLines) {
  return requestLine + "\r\nHost: localhost\r\n" + headerLines + "\r\n";
}

// How long /api/health takes, in milliseconds.
long healthMs(TestService& svc) {
  auto start = SteadyClock::now();
  EXPECT_EQ(svc.get("/api/health").status, 200);
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
}

// The answer on a connection, and whether the service closed it afterwards.
void expectRefusedAndClosed(RawConnection& conn, int status, const std::string& code) {
  auto res = conn.response();
  EXPECT_EQ(res.status, status) << conn.received();
  // The body is parsed only when the status is right, as another answer need not be JSON with a
  // code.
  if (res.status == status) EXPECT_EQ(res.parsed()["code"], code);
  // Closing is part of the refusal: on an open connection, bytes left over from the refused
  // request could be taken for the next one.
  EXPECT_TRUE(conn.readToEnd()) << "the connection stayed open";
}

const std::vector<HostileRow>& rows() {
  static const std::vector<HostileRow> table = {
      {"sixteen slow heads hold no worker",
       [](TestService& svc) {
         std::vector<std::unique_ptr<RawConnection>> slow;
         for (int i = 0; i < 16; ++i) {
           slow.push_back(std::make_unique<RawConnection>(svc.port()));
           // The head stops in the middle of a header name, so it is valid so far but never
           // complete. Sixteen of these face four workers.
           slow.back()->send("GET /api/health HTTP/1.1\r\nHost: localhost\r\nX-");
         }
         std::vector<long> times;
         for (int round = 0; round < 5; ++round) {
           // The slow clients keep trickling while others are served.
           for (auto& conn : slow) conn->send("a");
           times.push_back(healthMs(svc));
           std::this_thread::sleep_for(50ms);
         }
         std::sort(times.begin(), times.end());
         // The protection under test, not a speed goal: a held worker would take seconds.
         EXPECT_LT(times[times.size() / 2], 100);
         EXPECT_LT(times.back(), 2000);
       },
       [](Config& c) { c.workers = 4; }},
      {"a head that is not complete in time is answered 408 and closed",
       [](TestService& svc) {
         RawConnection conn(svc.port());
         conn.send("GET /api/health HTTP/1.1\r\nHost: loc");
         expectRefusedAndClosed(conn, 408, "REQUEST_TIMEOUT");
       },
       [](Config& c) { c.headTimeout = 300ms; }},
      {"unfinished heads beyond the address's limit are refused",
       [](TestService& svc) {
         std::vector<std::unique_ptr<RawConnection>> open;
         for (int i = 0; i < 3; ++i) {
           open.push_back(std::make_unique<RawConnection>(svc.port()));
           open.back()->send("GET /api/health HTTP/1.1\r\n");
         }
         // Gives the service time to count the three unfinished heads; without the pause the extra
         // one could be looked at first and be within the limit.
         std::this_thread::sleep_for(100ms);
         RawConnection extra(svc.port());
         extra.send("GET /api/health HTTP/1.1\r\n");
         expectRefusedAndClosed(extra, 503, "TOO_MANY_CONNECTIONS");
         // Those within the limit are served once their heads are complete.
         open.front()->send("Host: localhost\r\n\r\n");
         EXPECT_EQ(open.front()->response().status, 200);
       },
       [](Config& c) { c.partialHeadsPerClient = 3; }},
      {"heads over 32 KiB or 100 header lines are answered 431",
       [](TestService& svc) {
         // The first head is complete but too long. The second has no end to its line, so the
         // service must refuse it on size without waiting for the rest.
         for (const std::string& head :
              {headOf("GET /api/health HTTP/1.1", "X-Big: " + std::string(40 * 1024, 'a') + "\r\n"),
               "GET /api/health HTTP/1.1\r\nX-Endless: " + std::string(64 * 1024, 'a')}) {
           RawConnection conn(svc.port());
           conn.send(head);
           expectRefusedAndClosed(conn, 431, "HEADERS_TOO_LARGE");
         }
         std::string many;
         // With Host this makes 102 lines in less than 1 KiB, so only the limit on the number of
         // lines can refuse it.
         for (int i = 0; i < 101; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
         RawConnection lines(svc.port());
         lines.send(headOf("GET /api/health HTTP/1.1", many));
         expectRefusedAndClosed(lines, 431, "HEADERS_TOO_LARGE");
       }},
      {"a body that trickles below the minimum rate is given up",
       [](TestService& svc) {
         RawConnection conn(svc.port());
         // Ten bytes every 100 ms would take about 1000 seconds to fill the promised 100000, so
         // the connection can only end soon if the service gives up.
         conn.send(headOf("POST /api/users/login HTTP/1.1",
                          "Content-Type: application/json\r\nContent-Length: 100000\r\n"));
         std::atomic<bool> done = false;
         std::thread trickle([&] {
           while (!done && conn.send("          ")) std::this_thread::sleep_for(100ms);
         });
         EXPECT_TRUE(conn.readToEnd()) << "the slow body kept its worker";
         // Stops the sender even if the service did not close the connection, so the join can't
         // hang.
         done = true;
         trickle.join();
       },
       [](Config& c) { c.bodyGrace = 300ms; }},
      {"a POST without a length has no body and is answered at once",
       [](TestService& svc) {
         RawConnection conn(svc.port());
         // The client keeps the connection open; nothing is read to its end.
         conn.send(headOf("POST /api/users/login HTTP/1.1", "Content-Type: application/json\r\n") +
                   "{\"email\": \"a@b.nl\", \"password\": \"x\"}");
         // Without a length the JSON after the head doesn't belong to the request. The login
         // therefore sees an empty body and answers that the input is invalid.
         auto res = conn.response();
         EXPECT_EQ(res.status, 400);
         EXPECT_EQ(res.parsed()["code"], "INVALID_INPUT");
         // The unframed bytes are no request of their own.
         EXPECT_TRUE(conn.readToEnd());
         EXPECT_EQ(conn.received().find("HTTP/1.1 200"), std::string::npos);
       },
       [](Config& c) { c.headTimeout = 500ms; }},
      {"framing a proxy could read differently is refused with 400 and closed",
       [](TestService& svc) {
         const std::string post = "POST /api/users/login HTTP/1.1";
         const std::string json = "Content-Type: application/json\r\n";
         // Most bodies are exactly the two bytes a lenient reader would expect, so it is the form
         // that is refused and not a wrong count. Two equal lengths are refused as well, and so is
         // correct chunked coding. In the folded line one reader sees a length and another the
         // rest of X-A.
         const std::vector<std::pair<std::string, std::string>> cases = {
             {"body on GET", headOf("GET /api/health HTTP/1.1", "Content-Length: 5\r\n") + "abcde"},
             {"body on HEAD", headOf("HEAD /api/health HTTP/1.1", "Content-Length: 5\r\n") + "abcde"},
             {"body on OPTIONS",
              headOf("OPTIONS /api/health HTTP/1.1", "Content-Length: 5\r\n") + "abcde"},
             {"repeated length", headOf(post, json + "Content-Length: 2\r\nContent-Length: 2\r\n") + "{}"},
             {"two lengths in one", headOf(post, json + "Content-Length: 2, 2\r\n") + "{}"},
             {"signed length", headOf(post, json + "Content-Length: +2\r\n") + "{}"},
             {"hex length", headOf(post, json + "Content-Length: 0x2\r\n") + "{}"},
             {"space before the colon", headOf(post, json + "Content-Length : 2\r\n") + "{}"},
             {"folded line", headOf(post, json + "X-A: 1\r\n Content-Length: 2\r\n") + "{}"},
             {"chunked", headOf(post, json + "Transfer-Encoding: chunked\r\n") + "2\r\n{}\r\n0\r\n\r\n"},
             {"identity coding", headOf(post, json + "Transfer-Encoding: identity\r\nContent-Length: 2\r\n") + "{}"},
             {"bare line feed", "GET /api/health HTTP/1.1\r\nHost: localhost\nX-A: 1\r\n\r\n"},
         };
         for (const auto& [name, bytes] : cases) {
           SCOPED_TRACE(name);
           RawConnection conn(svc.port());
           conn.send(bytes);
           expectRefusedAndClosed(conn, 400, "BAD_REQUEST");
         }
         // A well-framed request on the same terms is served.
         EXPECT_EQ(rawRequest(svc.port(), headOf("GET /api/health HTTP/1.1", "Content-Length: 0\r\n"))
                       .status,
                   200);
       }},
      {"a refused pipelined request ends the connection after the good one",
       [](TestService& svc) {
         RawConnection conn(svc.port());
         // Both requests go out in one send, so the second is already waiting while the first is
         // being answered.
         conn.send(headOf("GET /api/health HTTP/1.1", "") +
                   headOf("GET /api/health HTTP/1.1", "Transfer-Encoding: chunked\r\n"));
         // Reading to the end collects both answers and shows that the connection closes after the
         // refusal.
         EXPECT_TRUE(conn.readToEnd());
         EXPECT_NE(conn.received().find("HTTP/1.1 200"), std::string::npos);
         EXPECT_NE(conn.received().find("HTTP/1.1 400"), std::string::npos);
       }},
  };
  return table;
}

TEST(HostileTransport, EachAttackIsRefusedAndTheServiceCarriesOn) {
  runHostileRows(rows(), kMemoryBudgetKb);
}

}  // namespace
}  // namespace tarvel::ls::test
