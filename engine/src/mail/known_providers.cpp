/*
 * Finds the mail server settings for an address by its domain. knownProvider cuts the domain after
 * the last "@", normalises it and scans a fixed table for an exact match. A matching row then
 * calls its two functions to build the incoming and outgoing settings. An address without "@" or
 * with an unlisted domain gives no value.
 */
#include "tarvel/mail/known_providers.hpp"

#include <algorithm>
#include <cctype>
#include <array>

namespace tarvel::mail {
namespace {

// One domain with its settings. The servers are held as function pointers, so a setting is built
// only for the row that matches.
struct Row {
  std::string_view domain;
  std::string_view id;
  ServerSetting (*imap)();
  ServerSetting (*smtp)();
  bool appPassword;
};

ServerSetting gmailImap() { return {"imap.gmail.com", 993, "tls"}; }
ServerSetting gmailSmtp() { return {"smtp.gmail.com", 465, "tls"}; }
ServerSetting outlookImap() { return {"outlook.office365.com", 993, "tls"}; }
ServerSetting outlookSmtp() { return {"smtp-mail.outlook.com", 587, "starttls"}; }
ServerSetting icloudImap() { return {"imap.mail.me.com", 993, "tls"}; }
ServerSetting icloudSmtp() { return {"smtp.mail.me.com", 587, "starttls"}; }
ServerSetting yahooImap() { return {"imap.mail.yahoo.com", 993, "tls"}; }
ServerSetting yahooSmtp() { return {"smtp.mail.yahoo.com", 465, "tls"}; }
ServerSetting fastmailImap() { return {"imap.fastmail.com", 993, "tls"}; }
ServerSetting fastmailSmtp() { return {"smtp.fastmail.com", 465, "tls"}; }

// Domains must be in lower case here, because only the address is lowered before the comparison.
// Domains of one service repeat its id and functions; a subdomain such as "mail.gmail.com" needs a
// row of its own to match.
constexpr std::array kRows = {
    Row{"gmail.com", "gmail", gmailImap, gmailSmtp, true},
    Row{"googlemail.com", "gmail", gmailImap, gmailSmtp, true},
    Row{"outlook.com", "outlook", outlookImap, outlookSmtp, true},
    Row{"hotmail.com", "outlook", outlookImap, outlookSmtp, true},
    Row{"live.com", "outlook", outlookImap, outlookSmtp, true},
    Row{"msn.com", "outlook", outlookImap, outlookSmtp, true},
    Row{"outlook.nl", "outlook", outlookImap, outlookSmtp, true},
    Row{"hotmail.nl", "outlook", outlookImap, outlookSmtp, true},
    Row{"live.nl", "outlook", outlookImap, outlookSmtp, true},
    Row{"icloud.com", "icloud", icloudImap, icloudSmtp, true},
    Row{"me.com", "icloud", icloudImap, icloudSmtp, true},
    Row{"mac.com", "icloud", icloudImap, icloudSmtp, true},
    Row{"yahoo.com", "yahoo", yahooImap, yahooSmtp, true},
    Row{"fastmail.com", "fastmail", fastmailImap, fastmailSmtp, true},
};

}  // namespace

std::optional<KnownProvider> knownProvider(std::string_view email) {
  const auto at = email.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  std::string domain(email.substr(at + 1));
  // The character goes in as unsigned because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(domain.begin(), domain.end(), domain.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  while (!domain.empty() && (domain.back() == ' ' || domain.back() == '.')) domain.pop_back();
  for (const auto& row : kRows) {
    if (row.domain == domain)
      return KnownProvider{std::string(row.id), row.imap(), row.smtp(), row.appPassword};
  }
  return std::nullopt;
}

}  // namespace tarvel::mail
