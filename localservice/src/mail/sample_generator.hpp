// The sample mailbox a connection is seeded with: written by this program from templates and a
// seeded random generator, so the same owner, size and moment always give the same mailbox.
// Times count back from the moment of connecting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mail/records.hpp"
#include "mail/sample_files.hpp"

namespace tarvel::ls::mail {

struct SampleOwner {
  std::string connectionId;
  std::string provider;  // gmail, outlook
  std::string email;
  std::optional<std::string> displayName;
};

// Where an attachment's bytes come from.
struct SampleFileSource {
  FileKind kind;
  std::uint64_t seed;
};

struct SampleMessage {
  Message message;  // ids are already composite; status follows isRead and moved
  bool isRead = true;
  std::optional<std::string> moved;  // archived, trashed, spam
  std::vector<SampleFileSource> files;  // one per attachment, in order
};

struct SampleThread {
  std::string id;
  std::vector<SampleMessage> messages;  // oldest first
  std::optional<std::string> outlookFolder;  // a mail folder below or beside the Inbox
  std::optional<std::string> userActionType;
  bool isMuted = false;
};

struct SampleMailbox {
  std::vector<SampleThread> threads;
  std::vector<std::string> labels;  // the label paths the mailbox knows
};

enum class SampleSize {
  Normal,  // about as many messages as the sync window's sample (sampleMessages)
  Large,   // several thousand threads, for measuring
};

// A mailbox with `messages` messages at least (0: empty), or the large one.
SampleMailbox generateSampleMailbox(const SampleOwner& owner, std::int64_t messages,
                                    SampleSize size, std::int64_t nowMs);

// Threads of the large mailbox.
inline constexpr int kLargeMailboxThreads = 5000;

// Composite ids: provider, connection, the provider's own id.
std::string compositeId(const std::string& provider, const std::string& connectionId,
                        const std::string& own);

// One new inbound message for the new-mail switch: a reply to `inReplyTo` when given, else a
// fresh thread. `n` makes its text and ids differ from the previous ones.
SampleThread arrivingMail(const SampleOwner& owner, std::int64_t n, std::int64_t nowMs,
                          const std::optional<std::string>& threadId, const std::string& subject);

}  // namespace tarvel::ls::mail
