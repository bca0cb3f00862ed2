/*
 * Turns one fixed folder table into two views: a JSON tree for display, and the list rows for a
 * thread filed in a folder. The tree is built downwards from the entries without a parent, the
 * rows upwards through the parent ids. A cycle in those ids would keep outlookListings() looping.
 */
#include "mail/outlook_folders.hpp"

namespace tarvel::ls::mail {

namespace {

struct FolderDef {
  const char* id;
  const char* name;
  const char* parent;      // nullptr: a top folder
  const char* listFolder;  // inbox_nested or outlook_mailbox_nested
};

// Postvak IN itself is listed as "inbox"; these are the folders around it.
constexpr FolderDef kFolders[] = {
    {"fld-facturen", "Facturen", nullptr, "inbox_nested"},
    {"fld-projecten", "Projecten", nullptr, "inbox_nested"},
    {"fld-noordlicht", "Noordlicht", "fld-projecten", "inbox_nested"},
    {"fld-nieuwsbrieven", "Nieuwsbrieven", nullptr, "outlook_mailbox_nested"},
};

const FolderDef* find(const std::string& id) {
  for (const auto& f : kFolders)
    if (id == f.id) return &f;
  return nullptr;
}

// Scans the whole table for entries naming this one as parent, so children keep table order and a
// leaf gets an empty array.
json node(const FolderDef& f) {
  json children = json::array();
  for (const auto& c : kFolders)
    if (c.parent && std::string(c.parent) == f.id) children.push_back(node(c));
  return {{"id", f.id},
          {"displayName", f.name},
          {"listFolder", f.listFolder},
          {"graphFolderIdForFilter", f.id},
          {"children", children}};
}

}  // namespace

json outlookFolderTree() {
  json inboxChildren = json::array(), top = json::array();
  for (const auto& f : kFolders) {
    if (f.parent) continue;
    (std::string(f.listFolder) == "inbox_nested" ? inboxChildren : top).push_back(node(f));
  }
  json inbox = {{"id", "fld-inbox"},
                {"displayName", "Postvak IN"},
                {"listFolder", "inbox_nested"},
                {"graphFolderIdForFilter", nullptr},
                {"children", inboxChildren}};
  json folders = json::array({inbox});
  for (auto& f : top) folders.push_back(std::move(f));
  return {{"folders", folders}, {"refreshing", false}};
}

// An unknown id falls back to the two Inbox rows. For "fld-noordlicht" the result is inbox_nested
// unfiltered, then inbox_nested with "fld-noordlicht", then inbox_nested with "fld-projecten".
std::vector<std::pair<std::string, std::string>> outlookListings(const std::string& folderId) {
  const FolderDef* f = find(folderId);
  if (!f) return {{"inbox", ""}, {"inbox_nested", ""}};
  std::vector<std::pair<std::string, std::string>> out = {{f->listFolder, ""}};
  for (; f; f = f->parent ? find(f->parent) : nullptr) out.emplace_back(f->listFolder, f->id);
  return out;
}

}  // namespace tarvel::ls::mail
