#pragma once
// The local matcher: whether a thread (with its latest message when that is loaded) holds a
// parsed query, where a match shows (snippet) and which parts of a text to mark (highlights).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvel/search/query.hpp"

namespace tarvel::search {

struct Person {
  std::string email;
  std::string name;
};

struct LatestMessage {
  std::vector<Person> to;
  std::vector<std::string> labels;
  std::string bodyText;
  std::string status;
};

// The fields of a thread the matcher reads, as received (not lower-cased).
struct ThreadFields {
  std::string id;
  std::string accountId;
  std::string subject;
  std::vector<Person> participants;
  bool hasAttachments = false;
  std::int64_t lastActiveMs = 0;
  std::optional<std::string> latestStatus;
  std::optional<std::vector<std::string>> latestLabels;
  std::string latestSnippet;
};

// The lower-cased texts a match reads, made once per thread and message: one text holding the
// subject, the participants ("name address", one per line) and the body, so that nothing is kept
// twice.
struct Prepared {
  std::string text;
  std::uint32_t subjectEnd = 0, participantsEnd = 0;
  bool bodySearched = false;  // the latest message's body; else the thread's snippet, for body:
  std::optional<std::string> to;                   // only with the latest message
  std::optional<std::vector<std::string>> labels;  // latest message's, else the thread's
  std::optional<std::string> status;               // latest message's, else the thread's
  bool hasAttachments = false;
  std::int64_t lastActiveMs = 0;

  // What free words are looked for in: subject, participants and the latest message's body.
  [[nodiscard]] std::string_view haystack() const {
    return bodySearched ? std::string_view(text) : std::string_view(text).substr(0, participantsEnd);
  }
  [[nodiscard]] std::string_view subject() const {
    return std::string_view(text).substr(0, subjectEnd);
  }
  [[nodiscard]] std::string_view participants() const {
    return std::string_view(text).substr(subjectEnd, participantsEnd - subjectEnd);
  }
  [[nodiscard]] std::string_view body() const {
    return std::string_view(text).substr(participantsEnd);
  }
};

Prepared prepare(const ThreadFields& thread, const LatestMessage* latest);

// Any group of the query holds (no groups: everything matches). Conditions about the latest
// message hold when it is unknown; negated ones too.
bool matches(const Prepared& doc, const Query& query, std::int64_t now);

struct Snippet {
  std::string text;
  std::string source;  // "subject", "from" or "body"
};
// Where the first term shows: the subject, else the participants ("name <address>", joined by
// ", "), else 30 characters before to 50 after the earliest term in the body; none without terms
// or when no term occurs.
std::optional<Snippet> snippet(const ThreadFields& thread, const LatestMessage* latest,
                               const std::vector<std::string>& terms);

// Every occurrence of any term in `text`, in any letter case, as [start, end) in UTF-16 code
// units, sorted, overlapping ones merged.
std::vector<std::pair<std::size_t, std::size_t>> highlights(std::string_view text,
                                                            const std::vector<std::string>& terms);

}  // namespace tarvel::search
