// Search over the mailbox store in the client's query language (the engine's parser): each
// alternative of the query becomes one SQL statement whose values are all bound parameters;
// what SQL cannot compare in Unicode letter case (senders, recipients, subject, body) is checked
// here on the rows SQL let through. A thread is found through any message that holds the query.
#include <algorithm>
#include <map>
#include <variant>

#include "mail/mail_store.hpp"
#include "mail/sample_files.hpp"
#include "mail/store_rows.hpp"
#include "tarvel/search/query.hpp"
#include "tarvel/time/iso.hpp"
#include "text_rules.hpp"
#include "validation.hpp"

namespace tarvel::ls::mail {

namespace {

namespace sq = tarvel::search;
using Param = std::variant<std::string, std::int64_t>;

// Both sides of a comparison are folded: the stored search text went through the same caseFoldKey,
// so a plain byte search matches across letter case. When caseFoldKey gives no value the text is
// used unchanged, so a term is never dropped.
std::string folded(std::string_view s) { return caseFoldKey(s).value_or(std::string(s)); }

// A LIKE pattern that finds `value` anywhere, its wildcards taken literally.
std::string likeAnywhere(std::string_view value) {
  std::string out = "%";
  for (char c : value) {
    // A backslash goes before each wildcard and before a backslash itself, which works only with
    // the ESCAPE '\' clause the statements carry. The value 50%_a becomes %50\%\_a%.
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "%";
}

// The same escaping, but tied to the start: for work/ the helper gives %work/% and dropping the
// first byte leaves work/%.
std::string likePrefix(std::string_view value) {
  std::string out = likeAnywhere(value);
  return out.substr(1);
}

// One alternative as SQL over `m` (mail_messages), plus the conditions checked per row.
struct Alternative {
  std::string where;
  std::vector<Param> params;
  // These point into the parsed query, so that query must outlive the Alternative; search keeps it
  // alive for the whole read.
  std::vector<const sq::Condition*> checks;
};

Alternative alternativeOf(const sq::Group& group, bool deep, std::int64_t nowMs) {
  Alternative out;
  // Each condition opens with AND because search appends `where` straight after the connection
  // test. The parentheses let NOT cover a whole OR expression. Values are appended in the order of
  // their placeholders, which the positional binding in search depends on.
  auto add = [&](bool negated, const std::string& sql, std::vector<Param> params) {
    out.where += std::string(" AND ") + (negated ? "NOT " : "") + "(" + sql + ")";
    out.params.insert(out.params.end(), params.begin(), params.end());
  };
  const std::string attachmentText =
      "EXISTS (SELECT 1 FROM mail_attachments a WHERE a.message_id = m.id AND "
      "a.extracted_text LIKE ? ESCAPE '\\')";
  for (const auto& c : group) {
    const std::string like = likeAnywhere(folded(c.value));
    switch (c.field) {
      case sq::Field::Text:
        if (deep) {
          add(c.negated, "m.search_text LIKE ? ESCAPE '\\' OR " + attachmentText, {like, like});
        } else {
          add(c.negated, "m.search_text LIKE ? ESCAPE '\\'", {like});
        }
        break;
      case sq::Field::From:
      case sq::Field::Subject:
      case sq::Field::Body:
        // The search text holds all three (folded): it narrows; the row check decides.
        if (!c.negated) add(false, "m.search_text LIKE ? ESCAPE '\\'", {like});
        // Negated terms are pushed as well, and for them this is the only test. With a sender term
        // bob that must be absent, a NOT LIKE on the search text would also drop a message from
        // someone else that merely mentions bob in its body.
        out.checks.push_back(&c);
        break;
      case sq::Field::To:
        // Recipients are not part of the search text, so SQL cannot narrow here; the check runs on
        // the recipient string that the statement in search assembles.
        out.checks.push_back(&c);
        break;
      case sq::Field::Label:
        // Matches the label itself or a path below it. The slash is added before the pattern is
        // built, so work finds work and work/clients but not workshop.
        add(c.negated,
            "EXISTS (SELECT 1 FROM mail_message_labels l WHERE l.message_id = m.id AND "
            "(l.path = ? OR l.path LIKE ? ESCAPE '\\'))",
            {c.value, likePrefix(c.value + "/") + "%"});
        break;
      case sq::Field::Has:
        if (c.value == "attachment" || c.value == "attachments") {
          add(c.negated,
              "EXISTS (SELECT 1 FROM mail_attachments a WHERE a.message_id = m.id AND "
              "a.is_inline = 0)",
              {});
        }
        break;
      case sq::Field::Is:
        if (c.value == "unread" || c.value == "read") {
          add(c.negated, "m.is_read = ?", {std::int64_t{c.value == "read"}});
        }
        break;
      case sq::Field::Ai:
        if (c.value == "newsletter" || c.value == "person") {
          // A person is the absence of both labels, so that value flips the negation: newsletter
          // gives EXISTS, person gives NOT EXISTS, and a negated person gives EXISTS again.
          add(c.negated != (c.value == "person"),
              "EXISTS (SELECT 1 FROM mail_message_labels l WHERE l.message_id = m.id AND "
              "l.path IN ('newsletter', 'automated'))",
              {});
        }
        break;
      case sq::Field::Before:
      case sq::Field::After:
      case sq::Field::Age:
        // The bound is turned into ISO text because received_at is compared as text. A message
        // exactly on the bound counts as newer, since one side uses >= and the other <. If either
        // conversion yields nothing, the term adds no condition.
        if (auto bound = sq::timeBound(c, nowMs)) {
          if (auto at = time::formatIso(bound->ms)) {
            add(c.negated, bound->newerThan ? "m.received_at >= ?" : "m.received_at < ?",
                {at.value()});
          }
        }
        break;
    }
  }
  return out;
}

struct Row {
  std::string id, threadId, subject, fromName, fromEmail, body, to, text;
};

bool rowHolds(const Row& r, const std::vector<const sq::Condition*>& checks) {
  for (const auto* c : checks) {
    std::string field;
    if (c->field == sq::Field::From) field = r.fromName + " " + r.fromEmail;
    if (c->field == sq::Field::To) field = r.to;
    if (c->field == sq::Field::Subject) field = r.subject;
    if (c->field == sq::Field::Body) field = r.body;
    const bool has = folded(field).find(folded(c->value)) != std::string::npos;
    // Fails a plain term that was not found (false == false) and a negated term that was found
    // (true == true). One failure rejects the row; an empty list of checks accepts it.
    if (has == c->negated) return false;
  }
  return true;
}

// Around the first wanted word in `field`, or its start.
std::string snippetAround(const std::string& field, const std::string& word) {
  // `word` must already be folded. A position in the folded text is only valid in `field` when
  // folding kept the byte length; otherwise the snippet begins at the start of the field.
  auto f = caseFoldKey(field);
  size_t at = 0;
  if (f && f->size() == field.size()) {
    size_t found = f->find(word);
    if (found != std::string::npos) at = found;
  }
  // Keeps up to 40 bytes of lead-in: a word at byte 100 starts the snippet at 60, one at byte 30
  // starts it at 0. The loop then steps back over UTF-8 continuation bytes so the cut does not
  // fall inside a character.
  size_t start = at > 40 ? at - 40 : 0;
  while (start > 0 && (static_cast<unsigned char>(field[start]) & 0xc0) == 0x80) --start;
  return cutUtf16(snippetOf(field.substr(start)), 160);
}

struct Hit {
  std::string messageId;
  std::int64_t count = 0;
  bool inAttachment = false;
};

// Each alternative is a statement over the whole mailbox and each term a condition in it.
constexpr size_t kMaxQueryCodePoints = 500;
// search runs each alternative once per connection, so 8 alternatives over 3 connections already
// make 24 statements.
constexpr size_t kMaxAlternatives = 8;
constexpr size_t kMaxTerms = 32;

}  // namespace

// Returns the message for the user, or nothing when the query is within the limits. The length is
// tested first so that the parser only gets input of bounded size. search does not repeat these
// tests, so a caller that wants the limits applied has to ask here first.
std::optional<std::string> MailStore::searchTooBroad(const std::string& q) {
  if (codePointLength(q) > kMaxQueryCodePoints)
    return "Een zoekopdracht mag hoogstens " + std::to_string(kMaxQueryCodePoints) + " tekens lang zijn.";
  const sq::Query query = sq::parse(q);
  if (query.groups.size() > kMaxAlternatives)
    return "Een zoekopdracht mag hoogstens " + std::to_string(kMaxAlternatives) +
           " alternatieven (OR) hebben.";
  // Terms are summed over all alternatives: 8 alternatives of 5 terms make 40 and are refused.
  size_t terms = 0;
  for (const auto& group : query.groups) terms += group.size();
  if (terms > kMaxTerms)
    return "Een zoekopdracht mag hoogstens " + std::to_string(kMaxTerms) + " zoektermen hebben.";
  return std::nullopt;
}

std::vector<FoundThread> MailStore::search(const std::vector<std::string>& connectionIds,
                                           const std::string& q, int limit, bool deep) {
  const sq::Query query = sq::parse(q);
  if (query.groups.empty()) return {};
  std::vector<std::string> words;  // the kept free words, folded: for snippets
  for (const auto& group : query.groups) {
    for (const auto& c : group) {
      if (c.field == sq::Field::Text && !c.negated) words.push_back(folded(c.value));
    }
  }
  // Read once, so that relative ages in all alternatives and connections are measured from the
  // same moment.
  const std::int64_t nowMs = clock_.nowMs();
  // Not the shared connection: its lock is what every request's session check waits for.
  auto reader = db_.reader(std::chrono::steady_clock::now() + searchDeadline_);
  return reader->read([&](Database& db) {
    std::map<std::string, Hit> byThread;
    std::map<std::string, bool> counted;  // a message found by two alternatives counts once
    for (const auto& group : query.groups) {
      const Alternative alt = alternativeOf(group, deep, nowMs);
      const std::string sql =
          "SELECT m.id, m.thread_id, m.subject, COALESCE(m.from_name, ''), m.from_email, "
          "m.body_text, COALESCE((SELECT group_concat(COALESCE(r.name, '') || ' ' || r.email, "
          "'\n') FROM mail_recipients r WHERE r.message_id = m.id AND r.role = 'to'), ''), "
          "m.search_text FROM mail_messages m WHERE m.connection_id = ?" +
          alt.where;
      for (const auto& connectionId : connectionIds) {
        auto rows = db.prepare(sql, connectionId);
        // The connection id took parameter 1; the increment before each bind puts the first value
        // of the alternative at 2.
        int index = 1;
        for (const auto& p : alt.params) {
          std::visit([&](const auto& v) { rows.bind(++index, v); }, p);
        }
        while (rows.step()) {
          Row r{rows.text(0), rows.text(1), rows.text(2), rows.text(3), rows.text(4),
                rows.text(5), rows.text(6), rows.text(7)};
          // A message is marked as counted only after its row check passed, so one that fails in
          // this alternative can still be found by a later one.
          if (!rowHolds(r, alt.checks) || counted[r.id]) continue;
          counted[r.id] = true;
          Hit& hit = byThread[r.threadId];
          if (hit.count++ == 0) {
            hit.messageId = r.id;
            hit.inAttachment = std::any_of(words.begin(), words.end(), [&](const std::string& w) {
              return r.text.find(w) == std::string::npos;
            });
          }
        }
      }
    }
    std::vector<FoundThread> out;
    // Only the first free word steers the choice of the field shown. Without free words it is
    // empty, `has` is false for every field, and the body snippet starts at the beginning.
    const std::string word = words.empty() ? "" : words.front();
    for (const auto& [threadId, hit] : byThread) {
      auto summary = db.prepare("SELECT summary FROM mail_threads WHERE id = ?", threadId);
      // A thread without a stored summary is left out of the result.
      if (!summary.step()) continue;
      FoundThread found{threadFrom(json::parse(summary.text(0))), {}};
      auto message = rows::loadMessages(db, "m.id = ?", hit.messageId);
      auto has = [&](const std::string& field) {
        return !word.empty() && folded(field).find(word) != std::string::npos;
      };
      if (!message.empty()) {
        const Message& m = message.front();
        std::string from = m.from.name.value_or("") + " <" + m.from.email + ">";
        if (hit.inAttachment) {
          found.hit = {m.attachments.empty() ? m.subject : m.attachments.front().filename,
                       "attachment", 0};
        } else if (has(m.subject)) {
          found.hit = {m.subject, "subject", 0};
        } else if (has(from)) {
          found.hit = {from, "from", 0};
        } else {
          found.hit = {snippetAround(m.bodyText.empty() ? m.subject : m.bodyText, word), "body", 0};
        }
      }
      // The branches above fill in a placeholder 0; the count of matching messages in the thread
      // is set here for all of them.
      found.hit.hitCount = hit.count;
      out.push_back(std::move(found));
    }
    // The map yields threads in id order, so sorting has to come before the cut to `limit`, which
    // then keeps the most recently active ones. The id settles equal times, giving a stable order.
    std::sort(out.begin(), out.end(), [](const FoundThread& a, const FoundThread& b) {
      return a.thread.lastActiveAt != b.thread.lastActiveAt
                 ? a.thread.lastActiveAt > b.thread.lastActiveAt
                 : a.thread.id > b.thread.id;
    });
    if (out.size() > static_cast<size_t>(limit)) out.resize(static_cast<size_t>(limit));
    return out;
  });
}

// Fills the text that a deep search compares, newest messages first within a connection, and
// returns how many attachments were handled. `limit` covers all connections together: with 50 and
// 30 done for the first, the second gets at most 20.
std::int64_t MailStore::extractAttachmentText(const std::vector<std::string>& connectionIds,
                                              int limit) {
  return db_.write([&](Database& db) {
    std::int64_t done = 0;
    for (const auto& connectionId : connectionIds) {
      struct Pending {
        std::string messageId, id, filename;
        std::optional<std::string> generator;
        std::string bytes, mimeType;
      };
      // Rows are collected first and the SELECT goes out of scope before the updates change the
      // column it filters on.
      std::vector<Pending> pending;
      {
        auto rows = db.prepare(
            "SELECT a.message_id, a.id, a.filename, a.generator, a.content, a.mime_type FROM "
            "mail_attachments a JOIN mail_messages m ON m.id = a.message_id WHERE "
            "m.connection_id = ? AND a.extracted_text IS NULL ORDER BY m.received_at DESC LIMIT ?",
            connectionId, static_cast<std::int64_t>(limit) - done);
        while (rows.step())
          pending.push_back({rows.text(0), rows.text(1), rows.text(2), rows.optionalText(3),
                             rows.isNull(4) ? "" : rows.blob(4), rows.text(5)});
      }
      for (const auto& p : pending) {
        // The filename is always stored, even when the content gives no text, so the column stops
        // being NULL and the attachment is not picked again.
        std::string text = p.filename;
        if (p.generator) {
          // The part before the colon names the kind and the number after it is the seed, from
          // which the text is produced again without stored bytes. An unknown kind leaves just the
          // filename.
          auto colon = p.generator->find(':');
          if (auto kind = fileKindNamed(p.generator->substr(0, colon)))
            text += " " + sampleFileText(kind->kind, std::stoull(p.generator->substr(colon + 1)));
        } else if (p.mimeType.rfind("text/", 0) == 0 && isValidUtf8(p.bytes)) {
          text += " " + p.bytes.substr(0, 64 * 1024);
        }
        // Stored folded because search compares it with folded terms.
        db.prepare("UPDATE mail_attachments SET extracted_text = ? WHERE message_id = ? AND id = ?",
                   caseFoldKey(text).value_or(text), p.messageId, p.id)
            .run();
        ++done;
      }
      if (done >= limit) break;
    }
    return done;
  });
}

}  // namespace tarvel::ls::mail
