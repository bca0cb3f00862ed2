#pragma once
#include <string>
#include <string_view>

namespace tarvel::host {

enum class NavigationAction {
  allow,          // the web view goes there
  open_external,  // cancelled in the window, handed to the system's default handler
  ignore,         // cancelled, nothing else happens
};

// Top-level navigation of the window: only local and internal addresses stay inside; outside web
// addresses and mail/phone addresses go to the system; other schemes are left to the web view.
NavigationAction decide_navigation(std::string_view url);

// A page asked for a new window: web, mail and phone addresses go to the system handler;
// the host opens no second window.
NavigationAction decide_new_window(std::string_view url);

// Addresses the opener may hand to the system (mailto, tel, http, https).
bool opener_allows(std::string_view url);

// What of a mailto: address is handed to the mail program: the addresses and the to, cc, bcc,
// subject and body fields. Other fields (attachments of local files, for one) are dropped.
// Other addresses come back unchanged.
std::string mailto_passed_on(std::string_view url);

}  // namespace tarvel::host
