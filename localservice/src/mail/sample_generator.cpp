/*
 * Builds sample mail threads for one owner from fixed tables of people, subjects and texts plus a
 * seeded number generator, so equal arguments give an equal mailbox. generateSampleMailbox drives
 * a writer that first adds a fixed set of threads and then random ones up to a target. Each piece
 * follows the same path: take an own id and an end time, let the Builder add messages and
 * attachments, set labels and read state, then hand the thread to keep, which settles the status
 * and stores it. Writer and Builder share one random stream, so adding, removing or reordering a
 * draw changes everything generated after it. arrivingMail makes a single new message outside that
 * run and does its own finishing.
 */
#include "mail/sample_generator.hpp"

#include <algorithm>
#include <set>

#include "clock.hpp"
#include "tarvel/text/html.hpp"

namespace tarvel::ls::mail {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kHourMs = 60 * kMinuteMs;
// The 64-bit type matters: three years is 3 * 365 * 86,400,000 = 94,608,000,000 ms, far beyond a
// 32-bit int.
constexpr std::int64_t kDayMs = 24 * kHourMs;

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must be positive: zero would divide by zero, so callers may not pass the
  // size of an empty list.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // below(100) gives 0 to 99, so chance(25) is true for 0 to 24; 0 is never true and 100 always
  // is.
  bool chance(int percent) { return below(100) < percent; }
  // The shift leaves 53 bits, which a double holds exactly, and the divisor is 2^53, so the result
  // is at least 0 and stays below 1.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  // The list must not be empty, since its size goes to below. The result is a reference into the
  // list, so it may not outlive it.
  template <class T>
  const T& pick(const std::vector<T>& items) { return items[static_cast<size_t>(below(static_cast<int>(items.size())))]; }

 private:
  std::uint64_t state_;
};

// The dutch flag is matched against the one in Topic, so a conversation is held with someone who
// writes its language.
struct Contact {
  std::string name;
  std::string email;
  bool dutch = true;
};

// Position matters: specials takes entry 0 as its correspondent and arrivingMail indexes by
// message number. Both values of dutch need at least one entry, or the pool in conversation is
// empty and pick fails.
const std::vector<Contact>& contacts() {
  static const std::vector<Contact> list = {
      {"Eva Jansen", "eva.jansen@example.com"},
      {"Joris Bakker", "j.bakker@example.org"},
      {"Sanne de Vries", "sanne@example.nl"},
      {"Daan Visser", "daan.visser@example.nl"},
      {"Lotte Mulder", "lotte@mulder.example"},
      {"Bram van Dijk", "bram.vandijk@example.nl"},
      {"Fleur Smit", "fleur.smit@example.net"},
      {"Thijs Meijer", "thijs@meijer.example"},
      {"Noor El Amrani", "noor.elamrani@example.nl"},
      {"Pieter de Boer", "p.deboer@example.org"},
      {"Olivia Carter", "olivia.carter@example.com", false},
      {"James Whitfield", "james@whitfield.example", false},
      {"Priya Raman", "priya.raman@example.com", false},
      {"Lucas Moreau", "lucas.moreau@example.fr", false},
      {"Hannah Berg", "hannah.berg@example.de", false},
  };
  return list;
}

// vip() chooses the language by looking for "bestuur" in the address, not by the dutch flag, so a
// new entry here also needs a look at that test and at the signatures written into its texts.
const std::vector<Contact>& vips() {
  static const std::vector<Contact> list = {
      {"Margriet Hoekstra (bestuur)", "m.hoekstra@bestuur.example"},
      {"Victor Lindqvist", "victor@lindqvist.example", false},
  };
  return list;
}

// The number of lines is the greatest length of a thread on this topic, and there must be at least
// one. A null label means the messages get no topic label. The placeholders {first}, {from} and
// {n} are filled in per message.
struct Topic {
  const char* subject;
  std::vector<const char*> lines;  // one message each, alternating sender and user
  bool dutch = true;
  const char* label = nullptr;
};

const std::vector<Topic>& topics() {
  static const std::vector<Topic> list = {
      {"Planning sprint {n}",
       {"Hoi {first},\n\nKun jij voor donderdag de planning van sprint {n} doorlopen? Ik heb de "
        "punten van vorige week al verwerkt.\n\nGroet,\n{from}",
        "Hoi {first},\n\nIs goed, ik kijk er woensdag naar en laat het je weten.\n\n{from}",
        "Top, dank je!\n\n{from}"},
       true, "werk"},
      {"Offerte kantoorinrichting",
       {"Beste {first},\n\nZoals besproken stuur ik je hierbij de offerte voor de inrichting van "
        "de nieuwe vleugel. Laat gerust weten als er vragen zijn.\n\nMet vriendelijke groet,\n{from}",
        "Dank voor de offerte. We bespreken hem maandag intern en komen daarna bij je terug.\n\n{from}"},
       true, "werk/klanten"},
      {"Verjaardag oma zaterdag",
       {"Hoi {first}!\n\nNiet vergeten: zaterdag om 15:00 bij oma. Neem jij de taart mee?\n\nLiefs,\n{from}",
        "Komt goed, ik haal hem vrijdag op 🎂\n\n{from}"},
       true, "privé/familie"},
      {"Vraag over de factuur van maart",
       {"Goedemiddag,\n\nIk zie op de factuur van maart twee keer dezelfde post staan. Kunt u "
        "daar even naar kijken?\n\nVriendelijke groet,\n{from}",
        "Goedemiddag {first},\n\nU heeft gelijk, er is een creditnota onderweg. Excuses voor het "
        "ongemak.\n\n{from}"},
       true, "bank"},
      {"Lunch volgende week?",
       {"Hé {first}, zin om volgende week te lunchen? Dinsdag of donderdag kan ik.\n\n{from}",
        "Donderdag is prima! 12:30 bij het café op de hoek?\n\n{from}",
        "Afgesproken 👍\n\n{from}"},
       true, nullptr},
      {"Huurcontract verlenging",
       {"Beste {first},\n\nHet huurcontract loopt over twee maanden af. Wilt u het verlengen? Dan "
        "stuur ik het nieuwe contract ter ondertekening.\n\nMet vriendelijke groet,\n{from}"},
       true, "privé"},
      {"Quarterly review follow-up",
       {"Hi {first},\n\nThanks for joining the quarterly review. I've summarised the action points "
        "below; could you confirm the dates on your side?\n\nBest,\n{from}",
        "Hi {first},\n\nConfirmed, all dates work for us. I'll send the updated forecast by "
        "Friday.\n\nCheers,\n{from}",
        "Great, thanks!\n\n{from}"},
       false, "werk"},
      {"Conference travel arrangements",
       {"Hi {first},\n\nYour hotel for the conference is booked for three nights. The train leaves "
        "at 08:14 on Monday.\n\nKind regards,\n{from}",
        "Perfect, thanks for arranging this.\n\n{from}"},
       false, "reizen"},
      {"Contract draft for review",
       {"Dear {first},\n\nPlease find the draft agreement attached. We would appreciate your "
        "comments before the end of the month.\n\nKind regards,\n{from}"},
       false, "werk/klanten"},
      {"Hiking trip in June",
       {"Hey {first}! Are you still in for the hiking trip in June? We need to book the cabins "
        "soon.\n\n{from}",
        "Absolutely, count me in ⛰️\n\n{from}"},
       false, nullptr},
  };
  return list;
}

struct Newsletter {
  const char* sender;
  const char* email;
  const char* subject;
  const char* headline;
};

const std::vector<Newsletter>& newsletters() {
  static const std::vector<Newsletter> list = {
      {"De Fietsbode", "nieuws@fietsbode.example", "Deze week: de mooiste routes langs de kust",
       "De mooiste routes langs de kust"},
      {"TechWeekly", "digest@techweekly.example", "Your weekly digest: 12 stories you missed",
       "12 stories you missed"},
      {"Boekhandel Het Hoekje", "info@hethoekje.example", "Nieuwe titels en 10% korting",
       "Nieuwe titels deze maand"},
      {"Stadsschouwburg", "agenda@schouwburg.example", "Het programma van volgend seizoen",
       "Volgend seizoen in de schouwburg"},
  };
  return list;
}

// The body goes out as plain text exactly as written; no placeholders are filled in for these.
struct Notice {
  const char* sender;
  const char* email;
  const char* subject;
  const char* body;
};

const std::vector<Notice>& notices() {
  static const std::vector<Notice> list = {
      {"Pakketdienst", "noreply@pakket.example", "Je pakket is onderweg",
       "Je pakket wordt morgen tussen 10:00 en 14:00 bezorgd. Volg je zending in de app."},
      {"Bank Voorbeeld", "noreply@bank.example", "Je maandoverzicht staat klaar",
       "Je maandoverzicht staat klaar in de app. Log in om het te bekijken."},
      {"CloudDrive", "no-reply@clouddrive.example", "Your storage is 80% full",
       "You are using 80% of your storage. Upgrade or remove files to keep syncing."},
  };
  return list;
}

// Without a space, find gives npos and the whole string comes back, so an address used in place of
// a missing name is kept whole.
std::string firstName(const std::string& name) { return name.substr(0, name.find(' ')); }

// The search goes on after the inserted text, so a replacement that contains the searched text is
// not replaced again and cannot loop. The searched text must not be empty: it would be found at
// every step and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

using tarvel::text::escapeHtml;

// Blank lines split the text into paragraphs and single newlines become line breaks: "a\nb\n\nc"
// gives "<div><p>a<br>b</p><p>c</p></div>". An empty text still gives one empty paragraph, because
// the loop also runs when start equals the size.
std::string htmlOf(const std::string& text) {
  std::string out = "<div>";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    // Escaping comes first; the other way round the <br> tags would be escaped too and show up as
    // text.
    out += "<p>" + replaceAll(escapeHtml(text.substr(start, end - start)), "\n", "<br>") + "</p>";
    start = end + 2;
  }
  return out + "</div>";
}

// Says which bodies add fills in; the one left out stays an empty string.
enum class BodyForm { Both, TextOnly, HtmlOnly };

// Builds the messages of one thread.
class Builder {
 public:
  // Keeps references to both arguments, so they must outlive the Builder. Sharing the generator
  // rather than copying it keeps attachment seeds in the same stream as the caller's other draws.
  Builder(const SampleOwner& owner, Random& random) : owner_(owner), random_(random) {}

  Participant me() const { return {owner_.email, owner_.displayName}; }

  // Sets only the id; the own part must hold no colon, because add finds it again by cutting at
  // the last one.
  SampleThread thread(const std::string& own) {
    SampleThread t;
    t.id = compositeId(owner_.provider, owner_.connectionId, own);
    return t;
  }

  // Appends one message and returns a reference to it inside the thread, for the caller to adjust
  // labels, bodies and read state. Callers finish with that reference before the next add or
  // before the thread is moved into keep, as either may leave it dangling.
  SampleMessage& add(SampleThread& t, const Participant& from, std::vector<Participant> to,
                     const std::string& subject, const std::string& text, std::int64_t atMs,
                     BodyForm form = BodyForm::Both) {
    SampleMessage m;
    // The message number follows from how many are already in the thread, and the first letter of
    // the own id gives way to "m": the second message of "t100003" becomes "m100003-2".
    std::string own = t.id.substr(t.id.rfind(':') + 1) + "-" + std::to_string(t.messages.size() + 1);
    m.message.id = compositeId(owner_.provider, owner_.connectionId, "m" + own.substr(1));
    m.message.accountId = owner_.connectionId;
    m.message.threadId = t.id;
    m.message.from = from;
    m.message.to = std::move(to);
    m.message.subject = subject;
    m.message.bodyText = form == BodyForm::HtmlOnly ? "" : text;
    m.message.bodyHtml = form == BodyForm::TextOnly ? "" : htmlOf(text);
    m.message.receivedAt = isoTime(atMs);
    m.message.messageMeta = nullptr;
    // The user's own mail is recognised by address alone, so a message sent by the user should
    // take its sender from me().
    bool mine = from.email == owner_.email;
    if (mine) m.message.labels.push_back("SENT");
    // Read is only the starting value; callers that want unread mail set it afterwards, and keep
    // turns the final value into the status.
    m.isRead = true;
    t.messages.push_back(std::move(m));
    return t.messages.back();
  }

  // Adds the description and the recipe (kind and seed) as a pair: attachments and files grow
  // together, so the same index in both means the same file.
  void attach(SampleMessage& m, FileKind kind, const std::string& filename, bool isInline = false,
              std::optional<std::string> contentId = std::nullopt) {
    std::uint64_t seed = random_.next() % 100000;
    // The search result is used without a check, so fileKinds() must list every kind passed in
    // here.
    const auto info = *std::find_if(fileKinds().begin(), fileKinds().end(),
                                    [&](const FileKindInfo& k) { return k.kind == kind; });
    Attachment a;
    a.id = "att-" + std::to_string(m.message.attachments.size() + 1);
    a.filename = filename;
    a.mimeType = info.mimeType;
    // The file is really made here, but only to learn its size; the bytes are dropped and can be
    // made again from the same kind and seed.
    a.sizeBytes = static_cast<std::int64_t>(makeSampleFile(kind, seed).size());
    a.isInline = isInline;
    a.contentId = std::move(contentId);
    m.message.attachments.push_back(std::move(a));
    m.files.push_back({kind, seed});
  }

 private:
  const SampleOwner& owner_;
  Random& random_;
};

Participant asParticipant(const Contact& c) { return {c.email, c.name}; }

// {first} is the receiver's first name and {from} the sender's, each falling back to the address
// when there is no name. For a reply the caller swaps the two participants.
std::string personalise(const std::string& text, const Participant& from, const Participant& to, int n) {
  std::string out = replaceAll(text, "{first}", firstName(to.name.value_or(to.email)));
  out = replaceAll(out, "{from}", firstName(from.name.value_or(from.email)));
  return replaceAll(out, "{n}", std::to_string(n));
}

// The pieces of a mailbox every screen needs, each once.
class MailboxWriter {
 public:
  // The seed is a constant, so variation between mailboxes comes from the arguments alone. random_
  // is declared before build_ and so exists when build_ takes its reference; keep that order. That
  // reference also means a copied writer would still draw from the original's generator.
  MailboxWriter(const SampleOwner& owner, std::int64_t nowMs, std::int64_t spanMs)
      : owner_(owner), random_(0x7a72'6576'6c00'0001ULL), build_(owner, random_), now_(nowMs),
        span_(spanMs) {}

  SampleMailbox& mailbox() { return box_; }
  std::int64_t messages() const { return messages_; }

  // A moment in the window, most of them recent; never two threads at the same millisecond.
  std::int64_t endTime() {
    // Squaring pulls the values towards zero, which is towards now: with a span of 30 days, u =
    // 0.5 gives 0.25 * 30 = 7.5 days back. The newest possible time is five minutes ago.
    double u = random_.unit();
    std::int64_t at = now_ - 5 * kMinuteMs - static_cast<std::int64_t>(u * u * static_cast<double>(span_));
    while (!usedTimes_.insert(at).second) --at;
    return at;
  }

  // The number is the count of threads stored so far, so a thread must go through keep before the
  // next id is asked for, or two threads share an id.
  std::string nextOwn() { return "t" + std::to_string(100000 + box_.threads.size()); }

  // Last step for every thread: counts its messages towards the total that fillTo watches and
  // stores it. Labels and read state must be final by now, since the status is worked out from
  // them here.
  void keep(SampleThread t, const std::optional<std::string>& moved) {
    for (auto& m : t.messages) {
      // A message labelled "draft" stays where it is even when the rest of its thread is moved.
      if (moved && !(std::find(m.message.labels.begin(), m.message.labels.end(), "draft") !=
                     m.message.labels.end()))
        m.moved = moved;
      // A move wins over the read state: unread mail in spam has status "spam", and isRead still
      // tells that it was not opened.
      m.message.status = m.moved ? (*m.moved == "archived" ? "archived" : *m.moved)
                                 : (m.isRead ? "read" : "unread");
    }
    // Times must end exactly at the thread's moment, oldest first.
    messages_ += static_cast<std::int64_t>(t.messages.size());
    box_.threads.push_back(std::move(t));
  }

  // Both arguments are percentages of one draw: someMove(30, 4) archives for 0 to 29, trashes for
  // 30 to 33 and leaves the other 66 in place. Their sum should not pass 100.
  std::optional<std::string> someMove(int archive, int trash) {
    int r = random_.below(100);
    if (r < archive) return "archived";
    if (r < archive + trash) return "trashed";
    return std::nullopt;
  }

  void conversation() {
    const Topic& topic = random_.pick(topics());
    std::vector<Contact> pool;
    for (const auto& c : contacts())
      if (c.dutch == topic.dutch) pool.push_back(c);
    Participant other = asParticipant(random_.pick(pool));
    int n = 1 + random_.below(40);
    std::string subject = replaceAll(topic.subject, "{n}", std::to_string(n));
    bool userStarts = random_.chance(25);
    // Takes the first count lines, from one up to all of them, so a thread may stop before its
    // last answer but never skips one.
    int count = 1 + random_.below(static_cast<int>(topic.lines.size()));
    std::int64_t end = endTime();
    SampleThread t = build_.thread(nextOwn());
    BodyForm form = random_.chance(15) ? BodyForm::TextOnly : BodyForm::Both;
    for (int i = 0; i < count; ++i) {
      // The sides alternate and userStarts flips who begins: without it the user writes messages 1
      // and 3 (counted from 0), with it 0 and 2.
      bool mine = (i % 2 == 1) != userStarts;
      Participant from = mine ? build_.me() : other;
      Participant to = mine ? other : build_.me();
      // For the last message the factor count - 1 - i is 0, so it falls exactly on the thread's
      // end time whatever the draw.
      std::int64_t at = end - static_cast<std::int64_t>(count - 1 - i) * (3 * kHourMs + random_.below(20) * kHourMs);
      auto& m = build_.add(t, from, {to}, (i ? "Re: " : "") + subject,
                           personalise(topic.lines[static_cast<size_t>(i)], from, to, n), at, form);
      if (topic.label) m.message.labels.push_back(topic.label);
      // Own mail and mail older than two days is read; for the rest 40 percent is. The draw
      // happens only when the first two tests fail, so changing them also shifts later random
      // values.
      m.isRead = mine || at < now_ - 2 * kDayMs || random_.chance(40);
    }
    // With the other side starting, a second message is the user's own, which makes this a thread
    // the user replied to.
    if (count > 1 && !userStarts) t.userActionType = "replied";
    // The null check must come before the label is made into a string. The chance is drawn only
    // for an Outlook owner with this label, so the provider influences everything generated later.
    if (owner_.provider == "outlook" && topic.label && std::string(topic.label) == "werk/klanten" &&
        random_.chance(50))
      t.outlookFolder = "fld-noordlicht";
    keep(std::move(t), someMove(30, 4));
  }

  void newsletter() {
    const Newsletter& n = random_.pick(newsletters());
    SampleThread t = build_.thread(nextOwn());
    std::int64_t at = endTime();
    std::string text = std::string(n.headline) +
                       "\n\nLees de verhalen van deze week op onze site. Afmelden kan altijd "
                       "onderaan deze mail.";
    bool htmlOnly = random_.chance(50);
    auto& m = build_.add(t, {n.email, std::string(n.sender)}, {build_.me()}, n.subject, text, at,
                         htmlOnly ? BodyForm::HtmlOnly : BodyForm::Both);
    std::string cid = "banner-" + std::to_string(box_.threads.size()) + "@" +
                      std::string(n.email).substr(std::string(n.email).find('@') + 1);
    // Replaces the simple HTML that add made with a layout holding both an inline image and a
    // remote one-pixel image, so the two ways of loading pictures appear in one mail.
    m.message.bodyHtml =
        "<html><body style=\"margin:0;background:#f4f4f4\"><table width=\"100%\"><tr><td>"
        "<img src=\"cid:" + cid + "\" alt=\"" + escapeHtml(n.sender) + "\" width=\"600\">"
        "<h1 style=\"font-family:Georgia\">" + escapeHtml(n.headline) + "</h1>"
        "<p>Lees de verhalen van deze week op <a href=\"https://www.example.com/nieuws\">onze "
        "site</a>.</p><p style=\"font-size:11px\"><a href=\"https://www.example.com/afmelden\">"
        "Afmelden</a></p><img src=\"https://track.example.net/open.gif?u=" +
        std::to_string(random_.next() % 1000000) +
        "\" width=\"1\" height=\"1\" alt=\"\"></td></tr></table></body></html>";
    build_.attach(m, FileKind::Png, "banner.png", true, cid);
    m.message.labels.push_back("newsletter");
    m.isRead = random_.chance(60);
    if (owner_.provider == "outlook" && random_.chance(40)) t.outlookFolder = "fld-nieuwsbrieven";
    keep(std::move(t), someMove(25, 10));
  }

  void notice() {
    const Notice& n = random_.pick(notices());
    SampleThread t = build_.thread(nextOwn());
    auto& m = build_.add(t, {n.email, std::string(n.sender)}, {build_.me()}, n.subject, n.body,
                         endTime(), BodyForm::TextOnly);
    m.message.labels.push_back("automated");
    m.isRead = random_.chance(70);
    keep(std::move(t), someMove(40, 10));
  }

  void vip() {
    Participant from = asParticipant(random_.pick(vips()));
    SampleThread t = build_.thread(nextOwn());
    bool dutch = from.email.find("bestuur") != std::string::npos;
    auto& m = build_.add(
        t, from, {build_.me()},
        dutch ? "Bestuursvergadering: stukken ter voorbereiding" : "Board update before Thursday",
        dutch ? "Beste {first},\n\nIn de bijlage de stukken voor de vergadering. Graag je reactie "
                "voor woensdag.\n\nMargriet"
              : "Hi {first},\n\nAttached is the board update. Let's discuss on Thursday.\n\nVictor",
        endTime());
    // add ran with {first} still in the text, so it is filled in afterwards and the HTML is built
    // again from the result; changing only one body would make them differ.
    m.message.bodyText = replaceAll(m.message.bodyText, "{first}", firstName(owner_.displayName.value_or(owner_.email)));
    m.message.bodyHtml = htmlOf(m.message.bodyText);
    m.message.labels.push_back(dutch ? "vip/bestuur" : "vip");
    build_.attach(m, dutch ? FileKind::Pdf : FileKind::Pptx,
                  dutch ? "Agenda bestuursvergadering.pdf" : "Board update.pptx");
    m.isRead = random_.chance(50);
    keep(std::move(t), someMove(20, 0));
  }

  void invoice() {
    SampleThread t = build_.thread(nextOwn());
    std::int64_t at = endTime();
    auto& m = build_.add(t, {"facturen@energie.example", std::string("Energie Voorbeeld")},
                         {build_.me()}, "Je factuur staat klaar",
                         "Beste klant,\n\nIn de bijlage vind je je factuur. Het bedrag wordt over "
                         "veertien dagen afgeschreven.\n\nMet vriendelijke groet,\nEnergie Voorbeeld",
                         at);
    build_.attach(m, FileKind::Pdf, "Factuur.pdf");
    m.message.labels.push_back("bank/facturen");
    m.isRead = random_.chance(70);
    // The folder is set for Outlook owners only, and here on every invoice rather than on a share
    // of them.
    if (owner_.provider == "outlook") t.outlookFolder = "fld-facturen";
    keep(std::move(t), someMove(40, 5));
  }

  void spam() {
    SampleThread t = build_.thread(nextOwn());
    auto& m = build_.add(t, {"winnaar@prijzen.example", std::string("Prijzenclub")}, {build_.me()},
                         "GEFELICITEERD!!! U heeft een prijs gewonnen",
                         "Klik vandaag nog om uw prijs te claimen. Alleen vandaag geldig!",
                         endTime(), BodyForm::HtmlOnly);
    m.isRead = false;
    // Passes a fixed move instead of drawing one, so this thread always ends up with status
    // "spam".
    keep(std::move(t), "spam");
  }

  // Mail the user sent; some got an answer, which brings the thread back to the inbox.
  void sent(bool answered) {
    std::vector<Contact> pool = contacts();
    Participant to = asParticipant(random_.pick(pool));
    SampleThread t = build_.thread(nextOwn());
    std::int64_t end = endTime();
    // An answered mail is sent 5 to 52 hours before the answer, which takes the end time; an
    // unanswered one takes the end time itself.
    std::int64_t first = answered ? end - 5 * kHourMs - random_.below(48) * kHourMs : end;
    build_.add(t, build_.me(), {to}, "Even afstemmen over de presentatie",
               personalise("Hoi {first},\n\nKunnen we morgen even afstemmen over de presentatie? Ik heb "
                    "een eerste versie klaar.\n\nGroet,\n{from}",
                    build_.me(), to, 0),
               first);
    if (answered) {
      auto& reply = build_.add(t, to, {build_.me()}, "Re: Even afstemmen over de presentatie",
                               personalise("Hoi {first},\n\nPrima, om 10:00 bel ik je.\n\n{from}", to,
                                    build_.me(), 0),
                               end);
      reply.isRead = random_.chance(50);
    }
    keep(std::move(t), std::nullopt);
  }

  void draft() {
    Participant to = asParticipant(random_.pick(contacts()));
    SampleThread t = build_.thread(nextOwn());
    auto& m = build_.add(t, build_.me(), {to}, "Concept: voorstel nieuwe werkwijze",
                         "Hoi,\n\nHierbij alvast een eerste opzet. Nog niet af.", endTime());
    // Assigning instead of adding drops the "SENT" label that add gives to mail from the user, as
    // a draft has not been sent.
    m.message.labels = {"draft"};
    keep(std::move(t), std::nullopt);
  }

  void meetingRequest() {
    Participant from = {"j.bakker@example.org", std::string("Joris Bakker")};
    SampleThread t = build_.thread(nextOwn());
    std::int64_t at = endTime();
    // Rounds down to midnight UTC three days on and adds 13 hours: mail from day 100 at 23:00
    // gives day 103 at 13:00. The meeting is therefore always more than two and a half days after
    // the mail.
    std::int64_t start = ((at + 3 * kDayMs) / kDayMs) * kDayMs + 13 * kHourMs;
    auto& m = build_.add(t, from, {build_.me()}, "Uitnodiging: Projectoverleg Noordlicht",
                         "Je bent uitgenodigd voor het projectoverleg. Locatie: Kamer 2.14.", at);
    build_.attach(m, FileKind::Ics, "invite.ics");
    if (owner_.provider == "outlook") {
      // Keeps the first 19 characters, the length of a date and time up to the seconds like
      // 2025-01-31T13:00:00, and adds a seven-digit fraction. The zone is left out because it has
      // its own field beside it.
      auto outlookTime = [](std::int64_t ms) { return isoTime(ms).substr(0, 19) + ".0000000"; };
      m.message.messageMeta = {
          {"outlook",
           {{"meetingMessageType", "meetingRequest"},
            {"startDateTime", {{"dateTime", outlookTime(start)}, {"timeZone", "UTC"}}},
            {"endDateTime", {{"dateTime", outlookTime(start + kHourMs)}, {"timeZone", "UTC"}}},
            {"locationDisplay", "Kamer 2.14"}}}};
    }
    m.isRead = false;
    keep(std::move(t), std::nullopt);
  }

  // Each kind of file the previews show, spread over a few mails.
  void documents() {
    struct Doc {
      const char* subject;
      std::vector<std::pair<FileKind, const char*>> files;
    };
    const std::vector<Doc> docs = {
        {"Stukken voor het overleg", {{FileKind::Docx, "Voorstel kantoor.docx"}, {FileKind::Xlsx, "Begroting 2025.xlsx"}}},
        {"Rooster en export", {{FileKind::Ods, "Rooster.ods"}, {FileKind::Csv, "Transacties.csv"}}},
        {"Doorgestuurd: notulen", {{FileKind::Eml, "Notulen overleg.eml"}, {FileKind::Pptx, "Kwartaalcijfers.pptx"}}},
        {"Foto's van de heidag", {{FileKind::Png, "Groepsfoto.png"}, {FileKind::Gif, "Logo.gif"}}},
        {"Voicemail van 06-12345678", {{FileKind::Wav, "voicemail.wav"}}},
        {"Factuur 2025-031", {{FileKind::Pdf, "Factuur 2025-031.pdf"}}},
    };
    for (const auto& d : docs) {
      Participant from = asParticipant(random_.pick(contacts()));
      SampleThread t = build_.thread(nextOwn());
      auto& m = build_.add(t, from, {build_.me()}, d.subject,
                           "Hoi,\n\nIn de bijlage vind je de bestanden.\n\nGroet", endTime());
      for (const auto& [kind, name] : d.files) build_.attach(m, kind, name);
      m.isRead = false;
      keep(std::move(t), std::nullopt);
    }
  }

  // Threads that test the edges of the screens: a long one, very long texts, right to left,
  // emoji.
  void specials() {
    Participant eva = asParticipant(contacts()[0]);
    {
      SampleThread t = build_.thread(nextOwn());
      std::int64_t end = endTime();
      // An odd count lets the last message come from the other side, and that is the only one left
      // unread below. At two hours apart the first lies 88 hours before the end.
      const int count = 45;
      for (int i = 0; i < count; ++i) {
        bool mine = i % 2 == 1;
        Participant from = mine ? build_.me() : eva;
        auto& m = build_.add(t, from, {mine ? eva : build_.me()},
                             std::string(i ? "Re: " : "") + "Verbouwing kantoor: de lange draad",
                             "Bericht " + std::to_string(i + 1) + " van " + std::to_string(count) +
                                 " over de verbouwing. We zitten nog op schema.",
                             end - static_cast<std::int64_t>(count - 1 - i) * 2 * kHourMs);
        m.isRead = i < count - 1;
      }
      t.userActionType = "replied";
      keep(std::move(t), std::nullopt);
    }
    {
      SampleThread t = build_.thread(nextOwn());
      std::string subject =
          "Herinnering: de jaarlijkse algemene ledenvergadering van de vereniging tot behoud van "
          "historische binnenvaartschepen en aanverwante erfgoedcollecties in Noord-Holland, "
          "Zuid-Holland en Utrecht, inclusief het voorstel tot statutenwijziging en de begroting";
      build_.add(t,
                 {"secretariaat@binnenvaarterfgoed.example",
                  std::string("Maximiliaan Alexander Theodorus van der Hoeven-Lichtenberg tot "
                              "Oud-Beijerland, secretaris van de vereniging")},
                 {build_.me()}, subject,
                 "Geachte leden,\n\nHierbij nodigen wij u uit voor de algemene ledenvergadering.",
                 endTime());
      keep(std::move(t), std::nullopt);
    }
    {
      SampleThread t = build_.thread(nextOwn());
      auto& m = build_.add(t, {"layla@example.com", std::string("ليلى حداد")}, {build_.me()},
                           "مرحبا، موعد الاجتماع القادم",
                           "مرحبا،\n\nهل يناسبك موعد الاجتماع يوم الخميس؟\n\nمع التحية",
                           endTime(), BodyForm::Both);
      // Only the HTML can carry a direction; the plain text body stays as it was and leaves the
      // direction to whoever shows it.
      m.message.bodyHtml = "<div dir=\"rtl\">" + m.message.bodyHtml + "</div>";
      m.isRead = false;
      keep(std::move(t), std::nullopt);
    }
    {
      SampleThread t = build_.thread(nextOwn());
      // Mixes right-to-left and left-to-right words in a text-only mail, so there is no markup to
      // set the direction.
      build_.add(t, {"noa@example.org", std::string("נועה כהן")}, {build_.me()},
                 "שלום! Planning voor volgende week",
                 "שלום,\n\nHier is de planning. תודה רבה!", endTime(), BodyForm::TextOnly);
      keep(std::move(t), std::nullopt);
    }
    {
      SampleThread t = build_.thread(nextOwn());
      // Puts emoji in the sender name, the subject and the body, including ones joined from
      // several code points that must not be cut halfway.
      auto& m = build_.add(t, {"fleur.smit@example.net", std::string("Fleur 🌷 Smit")},
                           {build_.me()}, "🎉 Borrel vrijdag! 🍻🥳",
                           "Vrijdag vanaf 16:00 borrel op het dak 🎉🍕 Neem je collega's mee! "
                           "👩‍👩‍👧‍👦🏳️‍🌈",
                           endTime());
      m.message.labels.push_back("privé");
      keep(std::move(t), std::nullopt);
    }
  }

  // Exactly `wanted` messages once the fixed pieces fit: near the end only one-message mails.
  void fillTo(std::int64_t wanted) {
    while (messages_ < wanted) {
      int r = random_.below(100);
      // The largest piece, documents, adds 6 messages, so with 6 or more to go nothing can
      // overshoot. Below that r becomes one of 42, 46, 50 up to 74, which reach only newsletter,
      // notice, vip, invoice and spam, each a single message. Changing the ranges below or the
      // size of a piece means checking these numbers again.
      if (wanted - messages_ < 6) r = 42 + random_.below(9) * 4;  // one-message mails only
      if (r < 42) conversation();
      else if (r < 54) newsletter();
      else if (r < 62) notice();
      else if (r < 66) vip();
      else if (r < 71) invoice();
      else if (r < 76) spam();
      else if (r < 83) sent(false);
      else if (r < 91) sent(true);
      else if (r < 94) draft();
      else if (r < 97) meetingRequest();
      else documents();
    }
  }

 private:
  const SampleOwner& owner_;
  Random random_;
  // Refers to random_ above, so it must stay declared after it.
  Builder build_;
  std::int64_t now_, span_;
  std::int64_t messages_ = 0;
  std::set<std::int64_t> usedTimes_;
  SampleMailbox box_;
};

}  // namespace

// Gives, for example, "outlook:c1:t100000". The own part comes last and without colons, so it can
// be read back from the last colon even if an earlier part contains one.
std::string compositeId(const std::string& provider, const std::string& connectionId,
                        const std::string& own) {
  return provider + ":" + connectionId + ":" + own;
}

// The fixed pieces come to 62 messages in 17 threads, so a Normal mailbox asked for 10 messages
// still gets 62, while one asked for 500 gets exactly 500. Their order decides their ids and
// random values.
SampleMailbox generateSampleMailbox(const SampleOwner& owner, std::int64_t messages,
                                    SampleSize size, std::int64_t nowMs) {
  // Zero or less gives a wholly empty mailbox for the Normal size, without the label list; Large
  // goes on, as it does not depend on the message count.
  if (messages <= 0 && size == SampleSize::Normal) return {};
  // Allows 30 days for each full 33 messages, with 30 days as the minimum: 100 messages give 3 *
  // 30 = 90 days and 20 give 30. The division drops the remainder before multiplying.
  std::int64_t span = std::max<std::int64_t>(30, messages / 33 * 30) * kDayMs;
  if (size == SampleSize::Large) span = 3 * 365 * kDayMs;
  MailboxWriter writer(owner, nowMs, span);
  writer.specials();
  writer.documents();
  writer.meetingRequest();
  writer.newsletter();
  writer.vip();
  writer.sent(true);
  writer.draft();
  writer.spam();
  if (size == SampleSize::Large) {
    // Asking for one message more keeps fillTo in its one-message range, so each call adds exactly
    // one thread and the loop stops right at the limit.
    while (writer.mailbox().threads.size() < static_cast<size_t>(kLargeMailboxThreads))
      writer.fillTo(writer.messages() + 1);
  } else {
    writer.fillTo(messages);
  }
  SampleMailbox box = std::move(writer.mailbox());
  // A fixed list, not gathered from the messages: a new topic label must be added here by hand. It
  // holds the parents of nested labels too, and leaves out "SENT", "draft", "newsletter" and
  // "automated".
  box.labels = {"bank", "bank/facturen", "privé", "privé/familie", "reizen", "vip", "vip/bestuur",
                "werk", "werk/klanten", "werk/klanten/noordlicht"};
  return box;
}

// Returns a thread holding just the new message. With a threadId it carries the id of that
// existing thread, otherwise a new one made from the time and n, so a repeated pair of those gives
// the same ids.
SampleThread arrivingMail(const SampleOwner& owner, std::int64_t n, std::int64_t nowMs,
                          const std::optional<std::string>& threadId, const std::string& subject) {
  // Needed to construct the Builder; nothing here draws from it, so the content depends on the
  // arguments alone.
  Random random(0x6e65'7700ULL + static_cast<std::uint64_t>(n));
  Builder build(owner, random);
  SampleThread t = build.thread("n" + std::to_string(nowMs) + "-" + std::to_string(n));
  if (threadId) t.id = *threadId;
  // Goes round the 15 contacts: n = 16 gives index 1. The conversion to unsigned keeps the index
  // in range for a negative n too.
  Participant from = asParticipant(contacts()[static_cast<size_t>(n) % contacts().size()]);
  std::string text = personalise("Hoi {first},\n\nEen nieuw bericht (nummer {n}) net binnengekomen.\n\n{from}",
                          from, build.me(), static_cast<int>(n));
  auto& m = build.add(t, from, {build.me()}, threadId ? "Re: " + subject : subject, text, nowMs);
  // A reply must not take the id of a message already in the thread.
  m.message.id = compositeId(owner.provider, owner.connectionId,
                             "mn" + std::to_string(nowMs) + "-" + std::to_string(n));
  m.isRead = false;
  // Set by hand because this thread does not pass through keep, which otherwise derives the status
  // from isRead.
  m.message.status = "unread";
  return t;
}

}  // namespace tarvel::ls::mail
