#pragma once
// Times as the thread list writes them, in Dutch and on the local clock (24 hours).

#include <cstdint>
#include <string>

namespace tarvel::list {

// "nu" within a minute; "HH:MM" today; "gist · HH:MM" yesterday; "<wd> · HH:MM" within a week;
// "<d> <mon> · HH:MM" this year; "<d> <mon> <yy>" before.
std::string relativeTime(std::int64_t t, std::int64_t now);

// When a reminder returns: "nu" when due; "vandaag HH:MM", "morgen HH:MM", the weekday within
// six days, "<d> <mon> HH:MM" this year, "<d> <mon> <yy>" in another year.
std::string returnTime(std::int64_t t, std::int64_t now);

// The age group of a search result: "Vandaag", "Deze week", "Deze maand" or "Ouder".
int ageGroup(std::int64_t t, std::int64_t now);
extern const char* const kAgeGroupLabels[4];

}  // namespace tarvel::list
