/*
 * Decides what the inbox tells the user, in Dutch, and how triage proceeds: the text and display
 * time of notices, the wait before a retry, the thread to open next and the steps of an undo.
 * Texts about failures pass through throttleMessage first, so a busy Outlook reads the same
 * wherever errorText is used. The functions work on their arguments alone and change no shared
 * state. Defaults cover absent JSON fields, but nlohmann's value() throws when a field is present
 * with the wrong type.
 */
#include <algorithm>
#include <array>
#include <regex>

#include "tarvel/inbox/inbox.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::inbox {
namespace {

using nlohmann::json;

constexpr std::string_view kThrottledPrefix = "OUTLOOK_THROTTLED:";

// Returns a view into the argument, so the result is valid no longer than the text behind it.
// Blanks are the four ASCII ones; a no-break space stays.
std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The digits of "OUTLOOK_THROTTLED:<digits>:…", when the text starts so.
std::optional<std::string_view> throttledSeconds(std::string_view text) {
  // The prefix must open the text, which is why errorText and retryDelayMs trim before they get
  // here; throttleMessage itself does not trim.
  if (!text.starts_with(kThrottledPrefix)) return std::nullopt;
  std::string_view rest = text.substr(kThrottledPrefix.size());
  std::size_t n = 0;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
  // Both the digits and the colon after them are required. "OUTLOOK_THROTTLED:30:x" gives "30",
  // while "OUTLOOK_THROTTLED:30" and "OUTLOOK_THROTTLED::x" give nothing.
  if (n == 0 || n >= rest.size() || rest[n] != ':') return std::nullopt;
  return rest.substr(0, n);
}

bool busyText(std::string_view text) {
  // \b in front of a parenthesis needs a word character right before it, so "error(429)" matches
  // and "error (429)" does not.
  static const std::regex kAfterWord(R"(\b\(429\))");
  // Needs 429 as a separate number with "throttled" after it on the same line, in any case, since
  // the dot does not cross line breaks. The two find() calls below are case sensitive.
  static const std::regex kThrottled(R"(\b429\b.*throttled)", std::regex::icase);
  const std::string s(text);
  return s.find("ApplicationThrottled") != std::string::npos ||
         s.find("Application is over its Request limit") != std::string::npos ||
         std::regex_search(s, kAfterWord) || std::regex_search(s, kThrottled);
}

// An absent subject reads "Mail"; a subject that is present but empty gives a pair of quotes with
// nothing between them.
std::string quoted(const std::optional<std::string>& subject) {
  return subject ? "\"" + *subject + "\"" : "\"Mail\"";
}

std::string plural(std::int64_t count) {
  return std::to_string(count) + " conversatie" + (count == 1 ? "" : "s");
}

// The result of a bulk run: all succeeded (2800 ms) or some failed (4500 ms).
Notice bulkNotice(const json& args) {
  const std::string op = args.value("operation", "");
  const auto ok = std::to_string(args.value("ok", std::int64_t{0}));
  const std::int64_t failedCount = args.value("failed", std::int64_t{0});
  const auto failed = std::to_string(failedCount);
  const std::int64_t ms = failedCount > 0 ? 4500 : 2800;
  // A single failure is enough for the mixed wording and the longer display time. With ok 3 and
  // failed 1, archive reads "3 gearchiveerd, 1 mislukt" for 4500 ms.
  const bool some = failedCount > 0;
  if (op == "archive") {
    return {some ? ok + " gearchiveerd, " + failed + " mislukt" : ok + " mails gearchiveerd", ms};
  }
  if (op == "trash") {
    return {some ? ok + " verwijderd, " + failed + " mislukt — lijst ververst"
                 : ok + " mails verwijderd",
            ms};
  }
  if (op == "spam") {
    return {some ? ok + " als spam, " + failed + " mislukt"
                 : ok + " als spam gemarkeerd (Junk/Spam bij provider)",
            ms};
  }
  // Reached by spamNewsletter, but also by an absent or unknown operation. The sentence grows by
  // one part for each count above zero, so parts with nothing to report stay out.
  std::string text = ok + " naar spam/reclame.";
  if (some) text += " " + failed + " mislukt.";
  const std::int64_t unsubscribed = args.value("unsubscribed", std::int64_t{0});
  const std::int64_t refused = args.value("unsubscribeFailed", std::int64_t{0});
  if (unsubscribed > 0) text += " " + std::to_string(unsubscribed) + " afmelding OK.";
  if (refused > 0) text += " " + std::to_string(refused) + "× afmelden mislukt.";
  return {text, ms};
}

}  // namespace

std::optional<std::string> throttleMessage(std::string_view text) {
  // Text with a stated number of seconds goes first, because that notice can name the wait;
  // busyText just tells that the service is busy.
  if (auto seconds = throttledSeconds(text)) {
    return "Outlook is even druk — probeer het over " + std::string(*seconds) + "s opnieuw.";
  }
  if (busyText(text)) return "Outlook is even druk — probeer het zo meteen opnieuw.";
  return std::nullopt;
}

std::string errorText(std::string_view message, std::string_view fallback) {
  const std::string_view trimmed = trim(message);
  // Checked before the plain text, so the user sees the throttling notice instead of the raw
  // message of the service. A message of blanks alone trims to nothing and yields the fallback.
  if (auto busy = throttleMessage(trimmed)) return *busy;
  return std::string(trimmed.empty() ? fallback : trimmed);
}

std::int64_t retryDelayMs(std::string_view text, int failed) {
  if (auto seconds = throttledSeconds(trim(text))) {
    // More digits than the cap can hold need no arithmetic.
    if (seconds->size() > 6) return kMaxRetryWaitMs;
    // At most six digits reach this line, so neither stoll nor the multiplication can overflow.
    // "0" gives 0 ms and is raised to 1000, which prevents an immediate retry.
    const std::int64_t ms = std::stoll(std::string(*seconds)) * 1000;
    return std::clamp<std::int64_t>(ms, 1000, kMaxRetryWaitMs);
  }
  // The clamp keeps the shift defined for negative or huge counts; 3000 << 20 still fits easily in
  // 64 bits. The delays run 3000, 6000, 12000, 24000 and so on until kMaxRetryWaitMs cuts them
  // off.
  const int shift = std::clamp(failed, 0, 20);
  return std::min<std::int64_t>(kMaxRetryWaitMs, std::int64_t{3000} << shift);
}

std::optional<Action> actionNamed(std::string_view name) {
  if (name == "archive") return Action::Archive;
  if (name == "trash") return Action::Trash;
  if (name == "spam") return Action::Spam;
  if (name == "spamNewsletter") return Action::SpamNewsletter;
  return std::nullopt;
}

ActionTexts actionTexts(Action action, std::string_view threadId,
                        const std::optional<std::string>& subject, std::int64_t nowMs) {
  struct Row {
    const char* operation;
    const char* background;
    const char* prefix;
    const char* described;
    const char* notice;
    std::int64_t noticeMs;
    const char* fallback;
  };
  // The rows are found by the numeric value of Action, so their order must equal that of the
  // enumerators. Swapping two rows would give an action the texts of another without any error
  // from the compiler.
  static constexpr std::array<Row, 4> kRows = {{
      {"archive", "archiveren", "archive-", " gearchiveerd",
       "Gearchiveerd — Z om ongedaan te maken", 4000, "Archiveren mislukt"},
      {"trash", "verwijderen", "trash-", " verwijderd", "Verwijderd — Z om ongedaan te maken", 4000,
       "Verwijderen mislukt"},
      {"spam", "als spam markeren", "spam-", " als spam gemarkeerd",
       "Spam — thread staat bij je provider in Junk/Spam (helpt filter trainen)", 4200,
       "Spam markeren mislukt"},
      {"spamNewsletter", "verwerken", "spam-nl-", " als reclame gemeld", "", 5800,
       "Reclame melden mislukt"},
  }};
  const Row& row = kRows[static_cast<std::size_t>(action)];
  // The undo id joins prefix, thread and time: archiving thread t1 at 1000 gives
  // "archive-t1-1000". The time keeps apart the ids of repeated actions on one thread.
  return ActionTexts{
      row.operation,
      row.background,
      std::string(row.prefix) + std::string(threadId) + "-" + std::to_string(nowMs),
      quoted(subject) + row.described,
      Notice{row.notice, row.noticeMs},
      row.fallback,
  };
}

std::string newsletterNotice(const json& report) {
  std::string out = "Naar spam gezet.";
  const std::string detail = report.value("unsubscribeDetail", "");
  // Success is tested before the attempt, so a report with both flags set reads as succeeded, and
  // the detail is left out.
  if (report.value("unsubscribeOk", false)) return out + " Afmelding bij de afzender gelukt.";
  if (report.value("unsubscribeAttempted", false)) {
    return out + " Afmelding niet gelukt (" + text::cutUtf16(detail, 140) + ").";
  }
  // With no attempt made, the detail stands as a sentence of its own and is not cut to 140 UTF-16
  // units as it is above.
  return detail.empty() ? out : out + " " + detail;
}

std::optional<std::string> nextThread(const std::vector<std::string>& ids,
                                      std::string_view current) {
  // Finds the first occurrence. For a, b, c the answer after b is c, and after c it is b. The
  // checks against end() and begin() keep next() and prev() inside the list.
  auto at = std::find(ids.begin(), ids.end(), current);
  if (at == ids.end()) return std::nullopt;
  if (std::next(at) != ids.end()) return *std::next(at);
  if (at != ids.begin()) return *std::prev(at);
  return std::nullopt;
}

std::vector<std::string> undoPlan(std::string_view fromFolder) {
  // Restoring comes first and the move back second. A thread taken from trash gives "restore",
  // "trash"; one from any other folder needs just the restore.
  if (fromFolder == "archive" || fromFolder == "trash" || fromFolder == "spam") {
    return {"restore", std::string(fromFolder)};
  }
  return {"restore"};
}

std::optional<Notice> notice(const json& args) {
  const std::string kind = args.value("kind", "");
  // Read before the kind is known, so a count that is not a number throws for every kind, even
  // those that ignore it.
  const std::int64_t count = args.value("count", std::int64_t{0});
  if (kind == "nothingToUndo") return Notice{"Niets om ongedaan te maken", 2000};
  if (kind == "undone") return Notice{"Ondaan: " + args.value("description", ""), 2500};
  if (kind == "undoFailed") {
    return Notice{"Ongedaan maken mislukt (" +
                      errorText(args.value("error", ""), "geen antwoord van de mailbox") +
                      "). Druk nog eens op Z om het opnieuw te proberen.",
                  5200};
  }
  if (kind == "failure") {
    return Notice{errorText(args.value("error", ""), args.value("fallback", "")), 5200};
  }
  if (kind == "draftDeleted") return Notice{"Concept verwijderd", 2200};
  if (kind == "pinned") return Notice{"Vastgepind bovenaan inbox", 1800};
  if (kind == "unpinned") return Notice{"Niet meer vastgepind", 1800};
  if (kind == "throttled") {
    return Notice{
        "Wordt op de achtergrond " + args.value("label", "verwerken") + " — Outlook is even druk.",
        4800};
  }
  if (kind == "labelMenu" || kind == "labelDrop") {
    // Zero has its own sentence for both label kinds; from here on plural() writes "1 conversatie"
    // or "2 conversaties".
    if (count == 0) return Notice{"Geen conversaties gelabeld", 2400};
    if (kind == "labelMenu") return Notice{"Label toegevoegd aan " + plural(count), 2400};
    return Notice{"Label \"" + args.value("path", "") + "\" toegevoegd (" + plural(count) + ")",
                  2400};
  }
  if (kind == "bulk") return bulkNotice(args);
  return std::nullopt;
}

}  // namespace tarvel::inbox
