#pragma once
// The search index of the threads and messages the interface holds, fed as its queries land
// (add or replace by id, remove by id), so that a keystroke sends only the query. Free words
// and senders are looked up through an inverted index of the words of each thread (any part of a
// word matches, as a substring search would); the rest of a query is checked per candidate.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarvel/search/builder.hpp"
#include "tarvel/search/match.hpp"
#include "tarvel/search/query.hpp"

namespace tarvel::search {

struct IndexQuery {
  Query query;
  std::int64_t now = 0;
  Refine refine;
  std::vector<std::string> accountIds;  // empty: every account
  std::size_t limit = 200;
};

struct IndexHit {
  std::string id;
  std::optional<Snippet> snippet;
};

struct IndexAnswer {
  std::size_t total = 0;       // every matching thread
  std::vector<IndexHit> hits;  // the newest `limit` of them, newest first
};

struct IndexStats {
  std::size_t threads = 0, messages = 0, words = 0, bytes = 0;
};

class Index {
 public:
  Index();
  ~Index();
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  // Adds or replaces a thread; `latestMailId` names the message whose fields it is matched with
  // once that message is added.
  void addThread(ThreadFields thread, std::string latestMailId);
  void addMessage(const std::string& id, LatestMessage message);
  void removeThread(const std::string& id);
  void removeMessage(const std::string& id);
  void clear();

  [[nodiscard]] IndexAnswer query(const IndexQuery& q) const;
  [[nodiscard]] IndexStats stats() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace tarvel::search
