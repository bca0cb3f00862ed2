#pragma once
// Who a message goes to: recipient fields, autocomplete, reply targets and the reply-all lists.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::compose {

struct Contact {
  std::string email;
  std::optional<std::string> name;
};

// A message as the recipient rules look at it.
struct MessageParties {
  Contact from;
  std::vector<Contact> to;
  std::vector<Contact> cc;
};

// The free text of a recipient field as addresses: lower-cased, in first order, once each.
std::vector<std::string> parseRecipients(std::string_view text);
// The pieces of a field that are no address, as typed, so the field can mark them.
std::vector<std::string> invalidRecipients(std::string_view text);
// Pasted text with every "Name <address>" entry (quoted names may hold commas) as its address,
// entries joined by ", "; text without such an entry comes back as it is.
std::string pastedRecipients(std::string_view text);
// Contains "@" and a dot: what the reply rules call a valid address.
bool isReplyable(std::string_view email);

// The address being typed at the end of an autocomplete field.
std::string currentToken(std::string_view value);

struct KnownContact {
  std::string email;
  std::optional<std::string> name;
  double count = 0;
  double lastUsedAt = 0;
};
// At most six contacts for `value`'s current token; addresses already in the field left out.
std::vector<KnownContact> suggestions(std::string_view value, std::vector<KnownContact> contacts);
// The field's text after picking `email`.
std::string pickSuggestion(std::string_view value, std::string_view email);

// The first valid sender that is not `self`: the anchor, then the other messages newest first,
// then the participants.
std::optional<Contact> replyTarget(const std::optional<MessageParties>& anchor,
                                   const std::vector<MessageParties>& newestFirst,
                                   const std::vector<Contact>& participants, std::string_view self);

struct ReplyAll {
  std::vector<Contact> to;
  std::vector<Contact> cc;
};
ReplyAll replyAllLists(const MessageParties& anchor, std::string_view self,
                       const std::optional<Contact>& target);

enum class Mode { Reply, ReplyAll, Forward };

struct RecipientInput {
  Mode mode = Mode::Reply;
  std::string toText;     // the forward's To field, or a reply's initial To text
  std::string ccText;     // the forward's Cc field
  std::string extraText;  // the Extra row of replies
  ReplyAll replyAll;
  std::optional<Contact> target;
};
struct Recipients {
  std::string primary;  // may be empty
  std::string name;     // the recipient name of the assistant and the snippets
  std::vector<Contact> to;
  std::vector<Contact> cc;
};
Recipients finalRecipients(const RecipientInput& in);

// The reply-all header label ("Anna en 2 anderen") and its tooltip.
struct Label {
  std::string text;
  std::string tooltip;
};
Label replyAllLabel(const std::vector<Contact>& recipients);

// "Vaak meegenomen:" — addresses sent along with `firstTo` at least twice, three at most.
struct SentMessage {
  std::vector<std::string> to;
  std::vector<std::string> cc;
};
struct CcSuggestion {
  std::string email;
  int count = 0;
};
std::vector<CcSuggestion> ccSuggestions(std::string_view firstTo,
                                        const std::vector<SentMessage>& sent,
                                        const std::vector<std::string>& hidden);

}  // namespace tarvel::compose
