#pragma once
// Building the thread list of a view: which lists it reads, and from those lists the rows in
// order, the newsletter bundle and the groups. Rows are named by thread id; the interface keeps
// the threads themselves.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tarvel/accounts/accounts.hpp"
#include "tarvel/list/reminders.hpp"

namespace tarvel::list {

// What the list of a view needs fetched.
struct Sources {
  std::string query;  // the effective query: "label:<label> <text>" or the text
  bool searchActive = false;
  bool serviceSearch = false;  // ask the service to search for the text
  std::string mainFolder;
  bool mainSpansLinked = false;  // the main list covers every linked mailbox
  bool restrictToSubfolder = false;
  std::vector<std::string> extras;  // "archive", "sent", "trash", "spam", "drafts"
};
Sources sources(std::string_view view, std::string_view activeLabel, std::string_view searchText,
                std::string_view browseFolder, bool hasSubfolder, bool providerSearches);

// A thread as the list rules read it; status and labels are the latest message's when it is
// loaded, else the summary's.
struct ListThread {
  std::string id;
  std::string accountId;
  std::string lastActiveAt;
  std::optional<std::string> status;
  std::optional<std::vector<std::string>> labels;
  bool hasAttachments = false;
  std::optional<std::string> searchSnippet;
};

struct Lists {
  std::optional<std::vector<ListThread>> main;  // none while the first page is not there
  std::vector<ListThread> archive, sent, trash, spam, drafts;
  std::vector<ListThread> hits;    // the service's search results
  std::vector<ListThread> loaded;  // reminder targets loaded one by one
};

// The outcome of the query matcher over the candidates, when a search is active.
struct SearchOutcome {
  std::unordered_set<std::string> matched;   // matches the parsed query
  std::unordered_set<std::string> snippets;  // the snippet finder found a snippet
  std::vector<std::string> terms;            // free-text terms, lower case
};

struct Refine {
  bool unread = false, attachment = false, recent = false, personal = false;
};

struct BuildInput {
  std::string view;
  bool searchActive = false;
  Lists lists;
  std::vector<Reminder> reminders;
  std::unordered_set<std::string> pinned;
  std::vector<accounts::Account> accounts;
  std::string activeAccountId;
  bool hideRead = false;
  bool bundleNewsletters = false;
  Refine refine;
  SearchOutcome search;
  std::optional<std::string> storedReminderScope;  // the setting reminders.mailboxScope
  bool waitingSortByUrgency = true;
  std::unordered_set<std::string> loadingTargets;
  std::int64_t now = 0;
};

struct Group {
  std::string kind;  // "age" or "mailbox"
  std::string key;   // the age group's label, or the mailbox's connection id
  std::string label;
  std::string color;  // mailbox groups
  std::size_t count = 0;
};

struct BuildOutput {
  std::vector<std::string> ids;             // the rows, in order (grouped rows group by group)
  std::vector<std::string> bundle;          // the newsletter bundle
  std::vector<std::string> prefiltered;     // while searching: whose latest message to load
  std::vector<Group> groups;                // empty for a flat list
  std::vector<std::string> missingTargets;  // reminder targets in no list: load them
  bool pending = false;
  std::string reminderScope = "merged";
};

BuildOutput build(const BuildInput& in);

// Whether `text` contains one of the lower-case `terms`, ignoring case.
bool containsTerm(std::string_view text, const std::vector<std::string>& terms);

}  // namespace tarvel::list
