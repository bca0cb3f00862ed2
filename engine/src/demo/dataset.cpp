// The demo data set: 36 messages in 34 threads, with ages counted back from the moment it loads.

#include <array>

#include "detail.hpp"
#include "tarvel/demo/mailbox.hpp"
#include "tarvel/mail/model.hpp"
#include "tarvel/settings/settings.hpp"
#include "tarvel/time/iso.hpp"
#include "tarvel/time/local.hpp"

namespace tarvel::demo {
namespace {

using nlohmann::json;

// How long ago a message arrived: n hours, n minutes, or n days ago at hh:mm local time.
struct Age {
  // Selects how timeOf() reads the other fields: Hours and Minutes use n alone, DaysAt uses n,
  // hour and minute. A positive n lies in the past.
  enum Kind { Hours, Minutes, DaysAt } kind;
  int n;
  int hour = 0;
  int minute = 0;
};
// These three helpers keep the kind and its fields in step, so a table row can't give a clock time
// to an age in hours or minutes.
constexpr Age hours(int n) { return {Age::Hours, n}; }
constexpr Age minutes(int n) { return {Age::Minutes, n}; }
constexpr Age daysAt(int n, int hour, int minute) { return {Age::DaysAt, n, hour, minute}; }

// One row of the table, held in plain constants until load() turns it into a message record. The
// array has a fixed size of 36: too many rows won't compile, but too few leave zeroed ones at the
// end, whose null id would reach a std::string. Change the size along with the rows.
struct Fixture {
  const char* id;
  // Rows with the same value form one thread. thr-001 holds m-001 and m-027, thr-011 holds m-011
  // and m-012, and that is how 36 rows give 34 threads.
  const char* thread;
  const char* fromEmail;  // nullptr: the demo user
  // Read only when fromEmail is set, and must not be null then.
  const char* fromName;
  const char* subject;
  const char* body;
  Age age;
  // Decides the folder: inFolder() lists a thread under the inbox for "read" or "unread" and under
  // spam for "spam", going by its latest message.
  const char* status;
  // An initializer_list does not own its elements. The lists in the table live as long as the
  // table because it is static; a Fixture filled from a local list and kept longer would point at
  // freed storage.
  std::initializer_list<const char*> labels;
};

// markRead() switches between exactly these two strings, so another spelling here would leave
// messages that can't be marked.
constexpr const char* kUnread = "unread";
constexpr const char* kRead = "read";

// Customer mail lies under "klanten/", legal mail under "juridisch/".
// One fixture per entry: id, thread, sender, subject, body, age, status, labels.
const std::array<Fixture, 36>& fixtures() {
  // clang-format off
  static const std::array<Fixture, 36> kFixtures = {{
      {"m-001", "thr-001", "lotte@acme-bouw.example", "Lotte van Dijk", "Offerteaanvraag renovatie kantoor",
       "Hoi,\n\nKunnen jullie een offerte sturen voor de renovatie van ons kantoor aan de Kade? Graag vóór vrijdag.\n\nGroet,\nLotte",
       hours(2), kUnread, {"klanten/acme"}},
      {"m-002", "thr-002", "service@degroenebank.example", "De Groene Bank", "Belangrijk: wijziging in uw rekeningvoorwaarden",
       "Geachte klant,\n\nPer 1 februari wijzigen de voorwaarden van uw zakelijke rekening. U vindt de details in uw online omgeving.",
       hours(4), kUnread, {"bank"}},
      {"m-003", "thr-003", "sanne@northstar.example", "Sanne Bakker", "Re: Pitchdeck — even bellen?",
       "Dank voor het deck. Ik wil graag deze week even bellen over de cijfers. Schikt donderdag?",
       hours(7), kUnread, {"investors", "vip"}},
      {"m-004", "thr-004", "nieuwsbrief@ondernemersblad.example", "Ondernemersblad", "Deze week: vijf tips voor je cashflow",
       "In deze editie: vijf tips voor je cashflow, een interview met een starter en de agenda van de maand.",
       hours(9), kUnread, {"newsletter"}},
      {"m-005", "thr-005", "mr.jansen@jansen-advocaten.example", "Mr. P. Jansen", "Concept samenwerkingsovereenkomst",
       "Bijgaand het concept van de samenwerkingsovereenkomst. Graag uw opmerkingen vóór maandag.",
       daysAt(1, 11, 30), kUnread, {"juridisch/contracten"}},
      {"m-006", "thr-006", "noreply@degroenebank.example", "De Groene Bank", "Uitbetaling ontvangen",
       "Er is een uitbetaling van € 1.250,00 bijgeschreven op uw rekening.",
       daysAt(1, 8, 0), kRead, {"bank", "automated"}},
      {"m-007", "thr-007", "milan@studio-noord.example", "Milan de Vries", "Mock-ups nieuwe website",
       "Hier zijn de mock-ups voor de homepage en de productpagina. Laat maar weten wat je ervan vindt!",
       daysAt(1, 14, 0), kRead, {"team"}},
      {"m-008", "thr-008", "agenda@planner.example", "Planner", "Bevestiging: overleg dinsdag 14:00",
       "Je afspraak is bevestigd: dinsdag om 14:00 uur, Kantoor Utrecht, vergaderruimte 2.",
       daysAt(2, 10, 0), kRead, {"calendar"}},
      {"m-009", "thr-009", "noreply@belastingdienst.example", "Belastingdienst", "Ontvangstbevestiging aangifte omzetbelasting",
       "Wij hebben uw aangifte omzetbelasting over het vierde kwartaal ontvangen.",
       daysAt(2, 7, 0), kRead, {"overheid"}},
      {"m-010", "thr-010", "noreply@mijnzorg.example", "MijnZorg", "Uw uitslag staat klaar",
       "Er staat een nieuwe uitslag voor u klaar in uw persoonlijke omgeving.",
       daysAt(3, 9, 0), kRead, {"zorg"}},
      {"m-011", "thr-011", "joris@noordwind.example", "Joris Smit", "Voorstel partnerschap",
       "Naar aanleiding van ons gesprek stuur ik je ons voorstel voor een partnerschap. Wat denk je?",
       daysAt(3, 16, 0), kRead, {"klanten/noordwind", "vip"}},
      {"m-012", "thr-011", nullptr, nullptr, "Re: Voorstel partnerschap",
       "Dank je Joris, ziet er goed uit. Ik kom er morgen op terug.",
       daysAt(3, 17, 0), kRead, {}},
      {"m-013", "thr-013", "notifications@codehub.example", "CodeHub", "Review gevraagd: fix/login-timeout",
       "Eva heeft je gevraagd om een review van de pull request fix/login-timeout.",
       daysAt(4, 11, 0), kRead, {"automated"}},
      {"m-014", "thr-014", "kantoor@notaris-visser.example", "Notariskantoor Visser", "Akte van oprichting",
       "Hierbij ontvangt u de definitieve akte van oprichting. De inschrijving volgt binnen enkele dagen.",
       daysAt(4, 14, 0), kRead, {"juridisch/notaris"}},
      {"m-015", "thr-015", "femke@mail.example", "Femke", "Zaterdag etentje?",
       "Hee! Zin om zaterdag te komen eten? Neem gerust iemand mee. x Femke",
       daysAt(5, 19, 30), kUnread, {"privé"}},
      {"m-016", "thr-016", "welkom@notitieapp.example", "NotitieApp", "Welkom bij NotitieApp",
       "Fijn dat je er bent! Zo haal je het meeste uit je nieuwe account.",
       daysAt(5, 12, 0), kRead, {"automated"}},
      {"m-017", "thr-017", "administratie@noordwind.example", "Noordwind Administratie", "Vraag over factuur 2026-114",
       "Op factuur 2026-114 staat een ander uurtarief dan afgesproken. Kunt u dit nakijken?",
       daysAt(5, 10, 0), kRead, {"klanten/noordwind"}},
      {"m-018", "thr-018", "ochtend@nieuwsdienst.example", "De Ochtend", "De Ochtend: wat je vandaag moet weten",
       "Goedemorgen! Dit is het nieuws van vandaag in vijf minuten.",
       daysAt(6, 7, 0), kRead, {"newsletter"}},
      {"m-019", "thr-019", "pieter@netwerk.example", "Pieter Mulder", "Introductie: Anouk Willems (oprichter Fluxo)",
       "Graag stel ik je voor aan Anouk Willems, oprichter van Fluxo. Jullie zouden elkaar moeten spreken.",
       daysAt(6, 15, 0), kRead, {"vip"}},
      {"m-020", "thr-020", "deploy@cloudhost.example", "CloudHost", "Deployment geslaagd: productie",
       "De deployment naar productie is geslaagd (build 482).",
       daysAt(7, 13, 0), kRead, {"automated"}},
      {"m-021", "thr-021", "daan@kapitaal.example", "Daan Hendriks", "Koffie volgende week?",
       "Zullen we volgende week koffie drinken? Dinsdag of woensdagochtend komt mij goed uit.",
       daysAt(7, 16, 0), kUnread, {"vip"}},
      {"m-022", "thr-022", "digest@takenlijst.example", "Takenlijst", "Je weekoverzicht: 12 taken",
       "Deze week staan er 12 taken open, waarvan 3 met een deadline.",
       daysAt(8, 8, 0), kRead, {"automated"}},
      {"m-023", "thr-023", "milan@studio-noord.example", "Milan de Vries", "Re: logo",
       "Top, dan pas ik het zo aan.",
       daysAt(8, 11, 0), kRead, {"team"}},
      {"m-024", "thr-024", "weekly@werkplek.example", "Werkplek", "Je wekelijkse overzicht",
       "Deze week in je werkruimte: 34 berichten, 5 nieuwe documenten.",
       daysAt(9, 9, 0), kRead, {"newsletter"}},
      {"m-025", "thr-025", "lisa@noordwind.example", "Lisa Koster", "Re: levering",
       "Dank je wel, alles is goed aangekomen!",
       daysAt(10, 14, 0), kRead, {"klanten/noordwind"}},
      {"m-026", "thr-026", "noreply@degroenebank.example", "De Groene Bank", "Uw maandoverzicht december",
       "Uw maandoverzicht staat klaar in de app.",
       daysAt(11, 6, 0), kRead, {"bank"}},
      {"m-027", "thr-001", nullptr, nullptr, "Re: Offerteaanvraag renovatie kantoor",
       "Hoi Lotte,\n\nDank voor je aanvraag. Je ontvangt de offerte uiterlijk donderdag.\n\nGroet",
       hours(1), kRead, {}},
      {"m-028", "thr-028", "updates@projectbord.example", "Projectbord", "Samenvatting: 4 kaarten bijgewerkt",
       "Vandaag zijn 4 kaarten bijgewerkt in het bord Website.",
       minutes(40), kUnread, {"automated"}},
      {"m-029", "thr-029", "joris@noordwind.example", "Joris Smit", "Roadmap Q1 bespreken",
       "Kunnen we deze week de roadmap voor Q1 doornemen? Ik heb een paar vragen over de planning.",
       minutes(15), kUnread, {"klanten/noordwind"}},
      {"m-030", "thr-030", "noreply@kvk.example", "Handelsregister", "Bevestiging inschrijving",
       "Uw wijziging in het Handelsregister is verwerkt.",
       daysAt(13, 10, 0), kRead, {"overheid", "automated"}},
      {"m-031", "thr-031", "billing@software.example", "Software BV", "Factuur januari",
       "Uw factuur voor januari staat klaar. Het bedrag wordt automatisch afgeschreven.",
       daysAt(14, 9, 0), kRead, {"automated"}},
      {"m-032", "thr-032", "lisa@noordwind.example", "Lisa Koster", "Re: briefing",
       "Helder, we gaan ermee aan de slag.",
       daysAt(14, 13, 0), kRead, {"klanten/noordwind"}},
      {"m-033", "thr-033", "sanne@northstar.example", "Sanne Bakker", "Investeerdersupdate Q4",
       "Hierbij de kwartaalupdate van het fonds, met de ontwikkelingen in de portefeuille.",
       daysAt(15, 16, 0), kRead, {"investors"}},
      {"m-034", "thr-034", "briefing@morningpost.example", "The Morning Post", "Your daily briefing",
       "Good morning. Here is what you need to know today.",
       daysAt(15, 7, 0), kRead, {"newsletter"}},
      {"m-035", "thr-035", "info@concertzaal.example", "Concertzaal", "Programma voorjaar",
       "Het nieuwe programma voor het voorjaar is bekend. Bekijk alle concerten.",
       daysAt(16, 11, 0), kRead, {"privé"}},
      {"m-spam-001", "thr-spam-001", "winnaar@prijzen-nu.example", "Prijzenteam", "Gefeliciteerd! U heeft gewonnen",
       "Demo-spam voor de Spam-map.",
       hours(3), "spam", {}},
  }};
  // clang-format on
  return kFixtures;
}

// Turns an age into a time in milliseconds, the unit of `now`: hours(2) gives now - 7,200,000 and
// minutes(40) gives now - 2,400,000. Those two are fixed distances; DaysAt needs the local
// calendar, and that lookup can fail.
Result<std::int64_t> timeOf(const Age& age, std::int64_t now) {
  switch (age.kind) {
    case Age::Hours:
      // The LL makes the product 64 bits wide; a 32-bit one would overflow from 597 hours on.
      return now - age.n * 3'600'000LL;
    case Age::Minutes:
      return now - age.n * 60'000LL;
    case Age::DaysAt:
      break;
  }
  // n is negated because localDayAt() counts forward. Even at midnight hours(9) falls at 15:00 the
  // day before, later than the 14:00 of daysAt(1, 14, 0), so barring a clock change the rows aged
  // in hours stay newer than those aged in days.
  auto at = time::localDayAt(now, -age.n, age.hour, age.minute);
  if (!at) return Error{time::kInvalidTime, "now is outside the local calendar"};
  return *at;
}

}  // namespace

// This value has to be lower case and without outer spaces, because detail::fromUser() trims and
// lower-cases the sender before it compares the two.
std::string_view userAddress() { return settings::kPlaceholderAddress; }

// Builds the whole mailbox for one moment. The rows become messages first, in table order and not
// by time; the threads are then derived from them. The first time that can't be worked out or
// formatted ends the call with its error, so a partly filled mailbox is not returned.
Result<Mailbox> load(std::int64_t now) {
  Mailbox box;
  box.messages.reserve(fixtures().size());
  for (const auto& f : fixtures()) {
    auto at = timeOf(f.age, now);
    if (!at) return at.error();
    auto receivedAt = time::formatIso(at.value());
    if (!receivedAt) return receivedAt.error();
    // A null sender must be caught before the JSON is built, since a std::string can't be made
    // from a null pointer. m-012 and m-027 take this path and become the demo user's own replies.
    json from = f.fromEmail == nullptr ? detail::user()
                                       : json{{"email", f.fromEmail}, {"name", f.fromName}};
    // Starts as an array, so a row without labels stores an empty list and not null.
    json labels = json::array();
    for (const char* l : f.labels) labels.push_back(l);
    // The body goes in twice, as HTML and as plain text. The blank line after the greeting in
    // m-001 becomes two break tags in the first and stays two newlines in the second.
    box.messages.push_back(detail::message(
        f.id, f.thread, std::move(from), json::array({detail::user()}), f.subject,
        detail::paragraphHtml(f.body), f.body, receivedAt.value(), f.status, std::move(labels)));
  }
  // Has to come after the loop, because a summary is made from a thread's messages together, and
  // m-027 stands far below m-001 in the table though both belong to thr-001.
  detail::rebuildAll(box);
  return box;
}

// The ids are the folder names inFolder() tests for. A folder with another id would appear in this
// list but hold no threads, as inFolder() answers false for names it doesn't know.
json folders() {
  return json::array({{{"id", "inbox"}, {"name", "Inbox"}, {"type", "inbox"}},
                      {{"id", "sent"}, {"name", "Verzonden"}, {"type", "sent"}},
                      {{"id", "drafts"}, {"name", "Concepten"}, {"type", "drafts"}},
                      {{"id", "archive"}, {"name", "Done"}, {"type", "archive"}},
                      {{"id", "trash"}, {"name", "Prullenbak"}, {"type", "trash"}},
                      {{"id", "spam"}, {"name", "Spam"}, {"type", "spam"}}});
}

// Builds the reminders from times relative to `now`, so they fit the messages load() makes for the
// same moment. Either both are returned or, when a day can't be worked out, an error.
Result<json> seedReminders(std::int64_t now) {
  struct Seed {
    const char* id;
    // Must be a thread id from the table above; thr-005 and thr-019 are threads of one message
    // there.
    const char* target;
    // Days count forward here, the opposite of Age: 2 and 10 mean the day after tomorrow at 10:00,
    // -1 and 9 mean yesterday at 09:00. A 0 means today, so the first reminder's 09:00 has already
    // passed when the demo loads in the afternoon.
    int returnDays, returnHour;
    int createdDays, createdHour;
    const char* source;
    const char* note;
    std::optional<int> confidence;
  };
  static constexpr std::array<Seed, 2> kSeeds = {{
      {"rem-seed-001", "thr-005", 0, 9, -2, 16, "manual",
       "Concept overeenkomst — vóór maandag retour", std::nullopt},
      {"rem-seed-002", "thr-019", 2, 10, -1, 9, "auto",
       "Nog geen antwoord van Anouk Willems — even opvolgen?", 78},
  }};
  json out = json::array();
  for (const auto& s : kSeeds) {
    auto returnAt = time::localDayAt(now, s.returnDays, s.returnHour, 0);
    auto createdAt = time::localDayAt(now, s.createdDays, s.createdHour, 0);
    if (!returnAt || !createdAt)
      return Error{time::kInvalidTime, "now is outside the local calendar"};
    const std::string created = time::formatIso(*createdAt).value();
    json r = {{"id", s.id},
              {"targetType", "thread"},
              {"targetId", s.target},
              {"returnAt", time::formatIso(*returnAt).value()},
              {"condition", "ifNoReply"},
              {"source", s.source},
              {"createdAt", created},
              {"updatedAt", created},
              {"cancelledAt", nullptr},
              {"cancelReason", nullptr},
              {"autoDraftId", nullptr},
              {"reminderText", s.note},
              {"state", "pending"}};
    // The reminder with source "manual" has no confidence. Its key is then left out, while empty
    // fields such as cancelledAt are stored as null.
    if (s.confidence) r["confidence"] = *s.confidence;
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace tarvel::demo
