#pragma once
// JSON <-> mail records, with argument errors that name the field.

#include <nlohmann/json.hpp>
#include <vector>

#include "tarvel/bridge/args.hpp"
#include "tarvel/mail/model.hpp"

namespace tarvel::mail::detail {

Participant decodeParticipant(const bridge::Reader& r);
Message decodeMessage(const bridge::Reader& r);
// A thread summary as far as rebuilding it keeps fields from it.
Thread decodeExistingThread(const bridge::Reader& r);
Account decodeAccount(const bridge::Reader& r);
std::vector<Account> decodeAccounts(const bridge::Reader& args, std::string_view field);
std::vector<std::string> decodeStrings(const bridge::Reader& r, std::string_view field);

nlohmann::json encodeParticipant(const Participant& p);
nlohmann::json encodeThread(const Thread& t);

}  // namespace tarvel::mail::detail
