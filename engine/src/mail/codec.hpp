#pragma once
// The mail records on the bridge: their declared shapes, and JSON <-> records.

#include <nlohmann/json.hpp>
#include <vector>

#include "tarvel/bridge/args.hpp"
#include "tarvel/bridge/shape.hpp"
#include "tarvel/mail/model.hpp"

namespace tarvel::mail::detail {

bridge::Shape threadIdShape();
bridge::Shape messageIdShape();
bridge::Shape participantShape();
bridge::Shape aiSummaryShape();
// The fields of a message that a summary reads (a full message fits).
bridge::Shape summaryMessageShape();
// The fields of an existing summary that a rebuilt one keeps.
bridge::Shape existingSummaryShape();
bridge::Shape threadSummaryShape();
bridge::Shape messageStatusShape();
bridge::Shape attachmentShape();
// A whole message as the interface holds it.
bridge::Shape messageShape();
// What a MailProvider tells its listeners: {type, mail | thread | mailId}.
bridge::Shape changeEventShape();

Participant decodeParticipant(const bridge::Reader& r);
Message decodeMessage(const bridge::Reader& r);
Thread decodeExistingThread(const bridge::Reader& r);
std::vector<std::string> decodeStrings(const bridge::Reader& r, std::string_view field);

nlohmann::json encodeParticipant(const Participant& p);
nlohmann::json encodeThread(const Thread& t);

}  // namespace tarvel::mail::detail
