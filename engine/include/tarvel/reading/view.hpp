#pragma once
// Texts and small decisions of the thread reading view.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::reading {

struct Contact {
  std::string email;
  std::optional<std::string> name;
};

// &nbsp;, numeric entities, &amp; &lt; &gt; &quot; decoded; blanks collapsed.
std::string decodeSnippet(std::string_view snippet);
// The header's subtitle: the decoded snippet, else the participants' names (or addresses).
std::string subtitle(std::string_view snippet, const std::vector<Contact>& participants);
// A collapsed message's preview: 28 words at most, 157 characters and "…" beyond 160.
std::string collapsedSnippet(std::string_view bodyText);
// "Naam <adres>, adres" as the recipient rows show them.
std::string contactList(const std::vector<Contact>& contacts);
// Whether each sender is the mailbox's own address (trimmed, any case).
std::vector<bool> sentByMe(const std::vector<std::string>& senders, std::string_view mailbox);
std::string forwardSubject(std::string_view subject);
// The ISO-8601 week of the local date of `iso`; nothing for an unreadable time.
std::optional<int> isoWeek(std::string_view iso);
std::optional<int> isoWeekAt(std::int64_t ms);
// A message's time as the thread shows it: the list's relative time, " · week " and the ISO week.
std::string timeLabel(std::int64_t t, std::int64_t now);
// The last message (searched from the end) that is not the user's own; nothing when all are.
std::optional<int> latestInbound(const std::vector<bool>& sentByMe);
bool isNewsletter(const std::vector<std::string>& labels, std::string_view subject);
std::string confidenceTone(double confidence);

// What an unsubscribe really did, from the service's report (or its failure): "sent" only when
// the service says a request went out.
struct UnsubscribeReport {
  bool answered = false;  // the call returned at all
  bool ok = false;
  bool attempted = false;
  bool unsubscribed = false;
};
enum class UnsubscribeOutcome { Sent, Refused, NotSent, Failed };
UnsubscribeOutcome unsubscribeOutcome(const UnsubscribeReport& report);

enum class StackStep { Next, Previous, Expand, Collapse };
// The expanded message indexes after a step; at least one stays expanded.
std::vector<int> stepExpanded(int count, std::vector<int> expanded, StackStep step, int index);

}  // namespace tarvel::reading
