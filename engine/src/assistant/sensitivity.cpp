// Mail the assistant should not answer by itself: banks, authorities, care, lawyers, grief, and
// mail too short to answer.
#include "scan.hpp"
#include "tarvel/assistant/prepare.hpp"
#include "tarvel/assistant/reading.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::assistant {
namespace {

using namespace detail;

// One group of sender domains with the category and reason they lead to; each domain stands for
// its subdomains too.
struct SenderRule {
  std::vector<std::string_view> domains;
  std::string_view category;
  std::string_view reason;
};

// Configuration: which domains stand for the named banks, agencies, care and legal senders.
const std::vector<SenderRule>& senderRules() {
  // Built once, on first use. Rules are tried from top to bottom, so a domain listed twice would
  // take the category of its first rule.
  static const std::vector<SenderRule> rules = {
      {{"ing.nl", "ing.com", "abnamro.nl", "abnamro.com", "rabobank.nl", "rabobank.com",
        "asnbank.nl", "snsbank.nl", "sns.nl", "bunq.com", "knab.nl", "triodos.nl", "triodos.com",
        "stripe.com", "paypal.com", "paypal.nl"},
       "financial",
       "Bank- of betaalafzender"},
      {{"belastingdienst.nl", "mijnoverheid.nl", "kvk.nl", "rdw.nl", "duo.nl"},
       "government",
       "Overheid"},
      {{"mijngezondheid.net", "huisartsen.nl"}, "medical", "Zorginstelling"},
      {{"knb.nl", "advocatenorde.nl", "juridischloket.nl"}, "legal", "Juridische afzender"},
  };
  return rules;
}

bool domainMatches(std::string_view domain, std::string_view listed) {
  if (domain == listed) return true;
  // The byte before the suffix must be a dot: "mail.ing.nl" matches "ing.nl", while "beginning.nl"
  // ends in the same letters and does not.
  return domain.size() > listed.size() &&
         domain.compare(domain.size() - listed.size(), listed.size(), listed) == 0 &&
         domain[domain.size() - listed.size() - 1] == '.';
}

bool governmentSubdomain(std::string_view domain) {
  // Limits the patterns below to Dutch domains, so "gemeente.example.com" is refused.
  if (domain.size() < 4 || domain.substr(domain.size() - 3) != ".nl") return false;
  for (auto part : {".gemeente.nl", ".overheid.nl"})
    if (domain.size() > std::string_view(part).size() &&
        domain.substr(domain.size() - std::string_view(part).size()) == part)
      return true;
  return domain.rfind("gemeente", 0) == 0 || domain.find(".gemeente") != npos;
}

std::size_t wordCount(std::string_view s) {
  std::size_t n = 0;
  bool in = false;
  for (char c : s) {
    if (isSpaceByte(c)) {
      in = false;
    } else if (!in) {
      in = true;
      ++n;
    }
  }
  return n;
}

}  // namespace

// Goes from the strongest sign to the weakest and returns at the first hit: listed sender,
// government domain, words in the text, then length. The confidence belongs to the verdict itself,
// so the 95 at the end means confidently not sensitive.
SensitivityVerdict detectSensitivity(const Mail& mail) {
  const std::string address = lowerAsciiCopy(text::trim(mail.fromEmail));
  // Without an "@" the domain stays empty and the sender checks are skipped; the text is still
  // examined.
  const std::size_t at = address.rfind('@');
  const std::string domain = at == npos ? std::string() : address.substr(at + 1);
  if (!domain.empty()) {
    for (const auto& rule : senderRules())
      for (auto d : rule.domains)
        if (domainMatches(domain, d))
          return {true, std::string(rule.category), std::string(rule.reason), 95};
    if (governmentSubdomain(domain))
      return {true, "government", "Overheidsdomein (.gemeente / .overheid)", 90};
  }
  const std::string body = mail.bodyText.empty() ? htmlToText(mail.bodyHtml) : mail.bodyText;
  const std::string lower = text::toLower(mail.subject + "\n" + body);
  struct WordRule {
    std::vector<std::string_view> words;
    std::string_view category;
    std::string_view reason;
  };
  // Words are found as substrings, so "huisarts" also hits "huisartsenpost". Order decides when
  // several match: "diagnose" next to "advocaat" gives "medical".
  static const std::vector<WordRule> kWords = {
      {{"uitslag", "diagnose", "bloedonderzoek", "huisarts", "specialist", "mijngezondheid"},
       "medical",
       "Medische context"},
      {{"akte", "overeenkomst", "notaris", "advocaat", "concept overeenkomst"},
       "legal",
       "Juridische context"},
      {{"verdriet", "overlijden", "condoleance", "verlies", "gecondoleerd"},
       "personal",
       "Persoonlijk gevoelig"},
  };
  for (const auto& rule : kWords)
    for (auto w : rule.words)
      if (contains(lower, w))
        return {true, std::string(rule.category), std::string(rule.reason), 70};
  // Counts the body alone, so a long subject does not help: 11 words are too few, 12 pass. It
  // comes last so that a short note of condolence is still reported as "personal".
  if (wordCount(body) < 12) return {true, "other", "Te kort voor zinvol AI-antwoord", 60};
  return {false, std::nullopt, "", 95};
}

}  // namespace tarvel::assistant
