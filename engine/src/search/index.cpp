/*
 * Keeps threads searchable in memory and answers queries over all of them. Adding a thread
 * prepares it with its latest message, appends it as a slot and enters its words in posting lists.
 * A replaced or removed thread leaves a dead slot behind, until enough have collected and the
 * slots are renumbered. A query narrows the slots of each group with bit sets from the word lists,
 * checks the remaining conditions slot by slot, then sorts and cuts the matches. Nothing here
 * locks, so callers have to keep changes apart from other calls.
 */
#include "tarvel/search/index.hpp"

#include <algorithm>
#include <cstring>

#include "holds.hpp"

namespace tarvel::search {
namespace {

// 30 days of 86,400,000 ms. A thread exactly that old still counts as recent, since the query
// drops only older ones.
constexpr std::int64_t kRecentMs = 2'592'000'000;

// Bytes from 0x80 up count as word bytes, so a letter of several UTF-8 bytes is not cut and "café"
// is one word. Indexing and querying must split by the same rule, or stored words would be missed.
bool wordByte(unsigned char c) {
  return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The runs of word bytes of a lower-cased text.
template <class F>
void eachWord(std::string_view s, F&& f) {
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && !wordByte(static_cast<unsigned char>(s[i]))) ++i;
    const std::size_t start = i;
    while (i < s.size() && wordByte(static_cast<unsigned char>(s[i]))) ++i;
    if (i > start) f(s.substr(start, i - start));
  }
}

// The empty text is ruled out by hand, because all_of is true for it and State::containing needs
// something to look for.
bool singleWord(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return wordByte(static_cast<unsigned char>(c));
  });
}

// One bit per slot. Sets that are combined must have the same size, as the loops index the other
// set by this one's words.
class Bits {
 public:
  explicit Bits(std::size_t n, bool on = false) : w_((n + 63) / 64, on ? ~0ULL : 0ULL), n_(n) {
    // Clears the bits past n, so that each reports no slot that does not exist: n = 70 takes two
    // words, and the second keeps its low 6 bits.
    if (on && n % 64 != 0) w_.back() = (1ULL << (n % 64)) - 1;
  }
  void set(std::size_t i) { w_[i / 64] |= 1ULL << (i % 64); }
  [[nodiscard]] bool test(std::size_t i) const { return (w_[i / 64] >> (i % 64)) & 1ULL; }
  void andWith(const Bits& o) {
    for (std::size_t k = 0; k < w_.size(); ++k) w_[k] &= o.w_[k];
  }
  void andNot(const Bits& o) {
    for (std::size_t k = 0; k < w_.size(); ++k) w_[k] &= ~o.w_[k];
  }
  void orWith(const Bits& o) {
    for (std::size_t k = 0; k < w_.size(); ++k) w_[k] |= o.w_[k];
  }
  template <class F>
  void each(F&& f) const {
    for (std::size_t k = 0; k < w_.size(); ++k) {
      // word & (word - 1) drops the lowest set bit, and the trailing zeros give its place: 0b1010
      // yields 1, then 3.
      for (auto word = w_[k]; word != 0; word &= word - 1) {
        f(k * 64 + static_cast<std::size_t>(__builtin_ctzll(word)));
      }
    }
  }
  [[nodiscard]] std::size_t size() const { return n_; }

 private:
  std::vector<std::uint64_t> w_;
  std::size_t n_;
};

}  // namespace

struct Index::State {
  struct Slot {
    ThreadFields fields;
    std::string latestMailId;
    Prepared doc;
    bool alive = true;
  };
  std::vector<Slot> slots;
  // Per slot, what filtering and ordering read, kept compact so that a query over every thread
  // does not walk the large slots.
  struct Meta {
    std::int64_t lastActiveMs = 0;
    bool alive = true, unread = false, attachment = false, bulk = false;
  };
  std::vector<Meta> meta;
  std::unordered_map<std::string, std::uint32_t> slotOf;  // thread id → live slot
  std::unordered_map<std::string, LatestMessage> messages;
  std::unordered_map<std::string, std::string> threadOfLatest;  // message id → thread id
  std::size_t dead = 0;

  // The vocabulary as one text ("\n" before each word), so that finding every word that holds a
  // part is one scan; posting lists of slots, in slot order.
  std::string vocab;
  // Where word k begins in vocab, after its line feed; its slots are postings[k]. The values
  // ascend, which the binary search in containing needs.
  std::vector<std::uint32_t> wordStart;
  std::unordered_map<std::string, std::uint32_t> wordId;
  std::vector<std::vector<std::uint32_t>> postings;

  void post(std::uint32_t slot) {
    // Static per thread so that the buffers keep their memory from call to call.
    thread_local std::string key;
    thread_local std::vector<std::uint32_t> ids;
    ids.clear();
    eachWord(slots[slot].doc.haystack(), [&](std::string_view w) {
      key.assign(w);
      auto it = wordId.find(key);
      if (it == wordId.end()) {
        it = wordId.emplace(key, static_cast<std::uint32_t>(postings.size())).first;
        vocab += '\n';
        wordStart.push_back(static_cast<std::uint32_t>(vocab.size()));
        vocab += w;
        postings.emplace_back();
      }
      ids.push_back(it->second);
    });
    std::sort(ids.begin(), ids.end());
    // A word that occurs twice must list the slot once. unique drops only neighbours, hence the
    // sort before it.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (auto id : ids) postings[id].push_back(slot);
  }

  static Meta metaOf(const Prepared& d) {
    Meta m;
    m.lastActiveMs = d.lastActiveMs;
    // An unknown status is not unread here, so the unread refinement drops the thread, while an
    // is:unread condition lets it pass as undecided.
    m.unread = d.status.value_or("") == "unread";
    m.attachment = d.hasAttachments;
    if (d.labels) {
      for (const auto& l : *d.labels) m.bulk = m.bulk || l == "newsletter" || l == "automated";
    }
    return m;
  }

  void index(ThreadFields fields, std::string latestMailId) {
    // Must come first: kill may compact and renumber the slots, so n is taken only afterwards. The
    // parameters are copies, so a caller may pass the fields of the very slot being replaced.
    kill(fields.id);
    auto found = messages.find(latestMailId);
    Slot slot{std::move(fields), std::move(latestMailId), {}, true};
    slot.doc = prepare(slot.fields, found == messages.end() ? nullptr : &found->second);
    const auto n = static_cast<std::uint32_t>(slots.size());
    // An empty id means no message; recorded, it would be one entry shared by unrelated threads.
    if (!slot.latestMailId.empty()) threadOfLatest[slot.latestMailId] = slot.fields.id;
    slotOf[slot.fields.id] = n;
    meta.push_back(metaOf(slot.doc));
    slots.push_back(std::move(slot));
    post(n);
  }

  void kill(const std::string& threadId) {
    auto it = slotOf.find(threadId);
    if (it == slotOf.end()) return;
    Slot& slot = slots[it->second];
    slot.alive = false;
    meta[it->second].alive = false;
    threadOfLatest.erase(slot.latestMailId);
    slotOf.erase(it);
    // Needs more than 1024 dead slots that are also over half of all: 1501 of 3000, for example.
    // It has to stay the last step, as compact replaces the slots and clears slotOf.
    if (++dead > 1024 && dead > slots.size() / 2) compact();
  }

  // Drops dead slots and rebuilds the word lists.
  void compact() {
    std::vector<Slot> live;
    live.reserve(slots.size() - dead);
    for (auto& s : slots) {
      if (s.alive) live.push_back(std::move(s));
    }
    slots = std::move(live);
    meta.clear();
    for (const auto& slot : slots) meta.push_back(metaOf(slot.doc));
    dead = 0;
    // The word lists and slotOf hold slot numbers and are built anew. messages and threadOfLatest
    // hold ids and stay valid.
    vocab.clear();
    wordStart.clear();
    wordId.clear();
    postings.clear();
    slotOf.clear();
    for (std::uint32_t i = 0; i < slots.size(); ++i) {
      slotOf[slots[i].fields.id] = i;
      post(i);
    }
  }

  // The slots whose words hold `part` somewhere.
  Bits containing(std::string_view part) const {
    Bits out(slots.size());
    std::size_t at = 0;
    // part must be a non-empty run of word bytes, so that it cannot match across a line feed. With
    // the words "mail" and "snail" starting at 1 and 6, "ail" is found at 2; the first start above
    // 2 is number 1, so the hit lies in word 0.
    while ((at = vocab.find(part, at)) != std::string::npos) {
      const auto word = static_cast<std::size_t>(
          std::upper_bound(wordStart.begin(), wordStart.end(), at) - wordStart.begin() - 1);
      for (auto slot : postings[word]) out.set(slot);
      // One hit per word is enough, so the scan goes on at the next word, at 6 in that example.
      at = word + 1 < wordStart.size() ? wordStart[word + 1] : vocab.size();
    }
    return out;
  }
};

Index::Index() : s_(std::make_unique<State>()) {}
Index::~Index() = default;

void Index::addThread(ThreadFields thread, std::string latestMailId) {
  s_->index(std::move(thread), std::move(latestMailId));
}

void Index::addMessage(const std::string& id, LatestMessage message) {
  s_->messages[id] = std::move(message);
  auto owner = s_->threadOfLatest.find(id);
  if (owner == s_->threadOfLatest.end()) return;
  const auto& slot = s_->slots[s_->slotOf.at(owner->second)];
  // The thread moves to a new slot, because its words in the posting lists come from the old
  // message.
  s_->index(slot.fields, slot.latestMailId);
}

void Index::removeThread(const std::string& id) { s_->kill(id); }

void Index::removeMessage(const std::string& id) {
  // Erased before the thread is indexed again, so that prepare falls back on the thread's own
  // fields. The slot keeps the message id, and adding the message later links them again.
  if (s_->messages.erase(id) == 0) return;
  auto owner = s_->threadOfLatest.find(id);
  if (owner == s_->threadOfLatest.end()) return;
  const auto& slot = s_->slots[s_->slotOf.at(owner->second)];
  s_->index(slot.fields, slot.latestMailId);
}

void Index::clear() { s_ = std::make_unique<State>(); }

IndexAnswer Index::query(const IndexQuery& q) const {
  const State& s = *s_;
  const std::size_t n = s.slots.size();
  std::unordered_map<std::string, Bits> parts;
  auto partBits = [&](std::string_view part) -> const Bits& {
    auto it = parts.find(std::string(part));
    // Each distinct part is scanned for once per query. References into an unordered_map survive
    // later insertions.
    if (it == parts.end()) it = parts.emplace(std::string(part), s.containing(part)).first;
    return it->second;
  };

  // Per group: the candidates the word lists allow, and the conditions they do not settle.
  Bits found(n);
  std::vector<std::pair<Bits, std::vector<const Condition*>>> groups;
  // A query without groups matches every thread. One group without conditions does that on the
  // same path: all slots are candidates and nothing is left to check.
  const std::vector<Group> everything{Group{}};
  for (const auto& group : q.query.groups.empty() ? everything : q.query.groups) {
    Bits candidates(n, true);
    std::vector<const Condition*> rest;
    for (const auto& c : group) {
      // Free words, senders and the subject are all in the words of the thread.
      const bool inWords = c.field == Field::Text || c.field == Field::From || c.field == Field::Subject;
      if (inWords && singleWord(c.value) && c.field == Field::Text) {
        // A whole word part: the word lists answer it exactly, with or without a "-".
        if (c.negated) {
          candidates.andNot(partBits(c.value));
        } else {
          candidates.andWith(partBits(c.value));
        }
        continue;
      }
      if (inWords && !c.negated) {
        // This only narrows: the words may stand apart or in another part of the thread, so holds
        // still decides. A negated value cannot narrow, since a thread with all its words may
        // still lack the value itself.
        eachWord(c.value, [&](std::string_view w) { candidates.andWith(partBits(w)); });
      }
      rest.push_back(&c);
    }
    groups.emplace_back(std::move(candidates), std::move(rest));
  }

  auto passes = [&](const State::Meta& m) {
    if (!m.alive) return false;
    if (q.refine.unread && !m.unread) return false;
    if (q.refine.attachment && !m.attachment) return false;
    if (q.refine.recent && m.lastActiveMs < q.now - kRecentMs) return false;
    return !(q.refine.personal && m.bulk);
  };
  // Conditions the compact flags answer without the slot.
  auto flagged = [](const Condition& c) -> std::optional<bool State::Meta::*> {
    if (c.field == Field::Has && (c.value == "attachment" || c.value == "attachments")) {
      return &State::Meta::attachment;
    }
    return std::nullopt;
  };

  std::vector<std::uint32_t> matched;
  for (const auto& group : groups) {
    // Clang 14 cannot capture a structured binding.
    const auto& rest = group.second;
    group.first.each([&](std::size_t i) {
      // Groups are alternatives, so a thread found by an earlier one must not be counted twice.
      if (found.test(i)) return;
      const auto& m = s.meta[i];
      if (!passes(m)) return;
      for (const Condition* c : rest) {
        if (auto flag = flagged(*c)) {
          if (m.**flag == c->negated) return;
          continue;
        }
        auto result = detail::holds(s.slots[i].doc, *c, q.now);
        // An undecided condition passes, negated or not. matches follows the same rule, and the
        // two have to agree.
        if (result && *result == c->negated) return;
      }
      if (!q.accountIds.empty() && std::find(q.accountIds.begin(), q.accountIds.end(),
                                             s.slots[i].fields.accountId) == q.accountIds.end()) {
        return;
      }
      found.set(i);
      matched.push_back(static_cast<std::uint32_t>(i));
    });
  }

  IndexAnswer out;
  out.total = matched.size();
  // Sorted on a compact copy of the times: the slots themselves are far apart in memory.
  std::vector<std::pair<std::int64_t, std::uint32_t>> order;
  order.reserve(matched.size());
  for (auto i : matched) order.emplace_back(s.meta[i].lastActiveMs, i);
  // Only the first `keep` entries get sorted; the total was taken before the cut. Equal times put
  // the larger id first, so that the cut does not depend on slot order.
  const std::size_t keep = std::min(q.limit, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(),
                    [&](const auto& a, const auto& b) {
                      return a.first != b.first ? a.first > b.first
                                                : s.slots[a.second].fields.id > s.slots[b.second].fields.id;
                    });
  const auto terms = termsOf(q.query);
  for (std::size_t k = 0; k < keep; ++k) {
    const auto& slot = s.slots[order[k].second];
    auto latest = s.messages.find(slot.latestMailId);
    out.hits.push_back({slot.fields.id, snippet(slot.fields,
                                                latest == s.messages.end() ? nullptr : &latest->second,
                                                terms)});
  }
  return out;
}

// threads counts the live ones, but words and bytes include what dead slots still occupy until the
// next compact. The bytes are an estimate.
IndexStats Index::stats() const {
  IndexStats out;
  out.threads = s_->slotOf.size();
  out.messages = s_->messages.size();
  out.words = s_->postings.size();
  auto text = [](const std::string& t) { return t.capacity(); };
  for (const auto& slot : s_->slots) {
    const auto& d = slot.doc;
    out.bytes += sizeof(slot) + text(slot.fields.subject) + text(slot.fields.latestSnippet) +
                 text(d.text);
    for (const auto& p : slot.fields.participants) out.bytes += text(p.email) + text(p.name);
  }
  for (const auto& [id, m] : s_->messages) out.bytes += sizeof(m) + id.size() + text(m.bodyText);
  for (const auto& p : s_->postings) out.bytes += sizeof(p) + p.capacity() * 4;
  out.bytes += s_->vocab.capacity() + s_->wordStart.capacity() * 4 + s_->wordId.size() * 48;
  return out;
}

}  // namespace tarvel::search
