// Which mailbox addresses a user may connect: the account's own address, and others once proven
// with a one-time code. The stand-in cannot send mail, so the code goes to the service's console,
// which only the person running it reads. Only hashes of codes are stored.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "clock.hpp"
#include "database.hpp"
#include "users.hpp"

namespace tarvel::ls {

class AddressProofs {
 public:
  static constexpr std::chrono::minutes kCodeLifetime{15};
  static constexpr int kCodeAttempts = 5;
  // New codes per address and user within an hour, so guessing cannot start over without end.
  static constexpr int kCodesPerHour = 5;

  // `tell` shows a line to the person running the service; `trustAnyAddress` is the test switch
  // that lets any address count as proven.
  AddressProofs(Database& db, const Clock& clock, std::function<void(const std::string&)> tell,
                bool trustAnyAddress)
      : db_(db), clock_(clock), tell_(std::move(tell)), trustAny_(trustAnyAddress) {}

  // The account's own address, one proven before, or any with the test switch.
  bool holds(const User& user, const std::string& address);
  // A fresh code for the address, replacing an earlier one, shown on the console; false when
  // the hour's codes for it are used up.
  bool issue(const User& user, const std::string& address);

  enum class Check { Proven, Wrong, NoCode };  // NoCode: none pending, expired or used up
  Check check(const User& user, const std::string& address, const std::string& code);

 private:
  Database& db_;
  const Clock& clock_;
  std::function<void(const std::string&)> tell_;
  bool trustAny_;
};

}  // namespace tarvel::ls
