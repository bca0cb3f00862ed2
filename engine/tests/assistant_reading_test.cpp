/*
 * Covers what is derived from received mail: summaries, reply suggestions, meeting detection and
 * the sensitivity check. A handful of shared constant mails run through several of these, so
 * changing a word in one can shift a class, a deadline or a verdict in another test. Model answers
 * go through parsing and clean-up, with fallbacks for unusable ones, while the offline functions
 * build theirs from word rules and templates. Tests that need a variant copy a mail first, which
 * keeps the constants unchanged and the tests independent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvel/assistant/reading.hpp"

namespace tarvel::assistant {
namespace {

// Id and time are fixed so that results depend on sender, subject and body. Fields such as
// meetingWhen keep their defaults and are set on a copy where needed.
Mail mail(std::string from, std::string name, std::string subject, std::string body) {
  Mail m;
  m.id = "m-1";
  m.fromEmail = std::move(from);
  m.fromName = std::move(name);
  m.subject = std::move(subject);
  m.bodyText = std::move(body);
  m.receivedAt = "2026-03-02T09:00:00Z";
  return m;
}

const Mail kCancellation = mail("piet@x.nl", "Piet Smit", "Geannuleerde afspraak: Kwartaaloverleg",
                                "Deze afspraak is geannuleerd.\nSorry, ik ben ziek en bel je "
                                "volgende week.");
// Holds a meeting word, a question mark and a day with a time, so it exercises meeting class,
// question summary and deadline together.
const Mail kMeeting = mail("anna@klant.nl", "Anna de Vries", "Kennismaking",
                           "Hoi, zullen we volgende week een call inplannen over het project? "
                           "Dinsdag 14:00 zou mij goed uitkomen.");
// Reads like a newsletter, but the tests expect ordinary information: reply class "info" and not
// sensitive.
const Mail kNewsletter = mail("hilde@bakkerij.nl", "Hilde", "Nieuw bij de bakker",
                              "Beste klant, deze week hebben we nieuwe broden in de winkel. "
                              "Kom gerust langs, we zijn er van acht tot zes.");
const Mail kPayment = mail("facturen@ing.nl", "ING", "Betaalverzoek",
                           "U heeft een betaalverzoek ontvangen van 45 euro voor de bestelling, "
                           "betaal binnen veertien dagen via de app.");
// The name is empty on purpose, to reach the fallback to the address in the greeting.
const Mail kThanks = mail("sam@x.nl", "", "Re: stukken",
                          "Bedankt voor de stukken, ik ga ermee aan de slag en laat het je "
                          "volgende week horen.");

TEST(AssistantSummary, BulletsRefuseDumpsAndCutLongLines) {
  // Both bullet signs are accepted and removed. Without signs, the text is split into sentences
  // instead.
  EXPECT_EQ(summaryBullets("• Anna vraagt om de offerte.\n• Ze wil vrijdag antwoord.\n- Reageren "
                           "is nodig."),
            (std::vector<std::string>{"Anna vraagt om de offerte.", "Ze wil vrijdag antwoord.",
                                      "Reageren is nodig."}));
  EXPECT_EQ(summaryBullets("Anna vraagt om de offerte. Ze wil vrijdag antwoord."),
            (std::vector<std::string>{"Anna vraagt om de offerte.", "Ze wil vrijdag antwoord."}));
  // Header lines with a link, or one unbroken block of 600 characters, count as copied mail. The
  // empty list is what tells the caller to fall back.
  EXPECT_TRUE(summaryBullets("Van: anna@x.nl\nAan: jij@x.nl\nZie https://x.nl/a").empty());
  EXPECT_TRUE(summaryBullets(std::string(600, 'a')).empty());
  const auto cut = summaryBullets("• " + std::string(200, 'b') + "\n• tweede regel");
  ASSERT_EQ(cut.size(), 2u);
  // 157 letters plus the three UTF-8 bytes of the ellipsis make 160 bytes.
  EXPECT_EQ(cut[0], std::string(157, 'b') + "…");
}

TEST(AssistantSummary, PostProcessingCancellationOnlyForCancellations) {
  // A model answer that is a dump falls back to one line from the last message.
  EXPECT_EQ(postProcessSummary("Van: a@x.nl\nAan: b@x.nl\nhttps://x.nl", {kMeeting}, "nl"),
            "Anna: Hoi, zullen we volgende week een call inplannen over het project?");
  // A cancellation wins whatever the model said.
  EXPECT_EQ(postProcessSummary("• Alles gaat door.", {kMeeting, kCancellation}, "nl"),
            "Afspraak \"Kwartaaloverleg\" is geannuleerd.\nGeen reactie nodig, tenzij je een "
            "nieuwe datum wilt afspreken.\nSorry, ik ben ziek en bel je volgende week.");
  // With a meeting time known, it is inserted as it stands, so it remains Dutch inside the English
  // sentence. The body has nothing beyond the standard sentence, so there is no third line.
  Mail withWhen = kCancellation;
  withWhen.meetingWhen = "dinsdag 3 maart 2026 · 10:00 – 11:00";
  withWhen.bodyText = "Deze afspraak is geannuleerd.";
  EXPECT_EQ(postProcessSummary("", {withWhen}, "en"),
            "Appointment \"Kwartaaloverleg\" on dinsdag 3 maart 2026 · 10:00 – 11:00 was "
            "cancelled.\nNo reply needed unless you want to reschedule.");
  // A mail that mentions "geannuleerd" but asks for a new date is no cancellation.
  const Mail reschedule = mail("piet@x.nl", "Piet", "Afspraak",
                               "De afspraak is geannuleerd, kunnen we een nieuwe datum prikken?");
  EXPECT_FALSE(isCancelledMeeting(reschedule));
  // Since this is no cancellation, the model's own bullet is kept, without its sign.
  EXPECT_EQ(postProcessSummary("• Piet wil een nieuwe datum.", {reschedule}, "nl"),
            "Piet wil een nieuwe datum.");
  EXPECT_EQ(postProcessSummary("", {}, "nl"), "Geen berichten in deze thread.");
}

TEST(AssistantSummary, OfflineSummaryOfAThread) {
  // The time is passed in and returned unchanged, so the result is repeatable.
  const auto s = offlineSummary({kThanks, kMeeting}, "nl", "2026-03-02T10:00:00.000Z");
  EXPECT_EQ(s.modelVersion, "tarvel-mock-v1");
  EXPECT_EQ(s.confidence, 80);
  EXPECT_EQ(s.generatedAt, "2026-03-02T10:00:00.000Z");
  // The first line names the sender of the last message, while the sentences come from both mails
  // in order. "Dinsdag 14:00" is taken as the deadline although "volgende week" occurs earlier.
  EXPECT_EQ(s.text,
            "Anna stelt een vraag of doet een verzoek.\n"
            "Bedankt voor de stukken, ik ga ermee aan de slag en laat het je volgende week horen.\n"
            "Hoi, zullen we volgende week een call inplannen over het project?\n"
            "Deadline: Dinsdag 14:00.");
  const auto empty = offlineSummary({}, "en", "t");
  EXPECT_EQ(empty.text, "No messages in this thread.");
  EXPECT_EQ(empty.confidence, 40);
  // The key order differs from the argument order: the last argument, 90, goes before the
  // language, and false becomes "offline".
  EXPECT_EQ(summaryCacheKey("thr-1", 3, "nl", false, 90),
            nlohmann::json::parse(R"(["ai","thread-summary","thr-1",3,90,"nl","offline"])"));
}

TEST(AssistantReplies, OfflineClassesAndTemplates) {
  struct Row {
    Mail mail;
    std::string cls;
    std::vector<std::string> summaries;
  };
  // Order of the rules matters: kMeeting also asks a question, yet must come out as a meeting.
  const std::vector<Row> rows = {
      {kMeeting, "meeting", {"Vraag hun beschikbaarheid", "Vraag voorkeur", "Vraag agenda-tool"}},
      {kNewsletter,
       "info",
       {"Bevestig ontvangen", "Vraag of er actie nodig is", "Plan tijd om te lezen"}},
      // "betaalverzoek" holds "verzoek": a request, by the substring rule.
      {kPayment, "question", {"Bevestig en doe morgen", "Vraag verduidelijking", "Verwijs door"}},
      {kThanks, "thanks", {"Korte erkenning", "Geen actie nodig", "Vooruitkijken"}},
      {mail("a@x.nl", "Bo", "Vraag", "Kun je het rapport nakijken?"),
       "question",
       {"Bevestig en doe morgen", "Vraag verduidelijking", "Verwijs door"}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(replyClass(r.mail), r.cls) << r.mail.subject;
    std::vector<std::string> summaries;
    // Without a profile or slots the summaries depend on the class alone.
    for (const auto& s : offlineInstantReplies({r.mail}, std::nullopt, {}, {}))
      summaries.push_back(s.summary);
    EXPECT_EQ(summaries, r.summaries) << r.mail.subject;
  }
  // Without a display name the whole address is used; the thumbs-up stays bare.
  const auto thanks = offlineInstantReplies({kThanks}, std::nullopt, {}, {});
  EXPECT_EQ(thanks[0].body, "Graag gedaan, sam@x.nl.\n\nGroet,");
  EXPECT_EQ(thanks[1].body, "👍");
  const std::vector<FreeSlot> slots = {{"s1", "e1", "dinsdag 10:00 – 10:30"},
                                       {"s2", "e2", "woensdag 14:00 – 14:30"}};
  // The profile supplies three parts of the reply: the formal tone gives "Geachte", and the
  // closing and signature replace the bare "Groet,".
  StyleProfile profile;
  profile.toneOfVoice = "formeel";
  profile.signature = "Jan Jansen";
  profile.closings = {"Met vriendelijke groet,"};
  const auto meeting = offlineInstantReplies({kMeeting}, profile, {}, slots);
  EXPECT_EQ(meeting[0].confidence, 92);
  // The first slot label starts a sentence and gets a capital; the second stays in lower case.
  EXPECT_EQ(meeting[0].body,
            "Geachte Anna,\n\nGoed idee. Dinsdag 10:00 – 10:30 of woensdag 14:00 – 14:30 — werkt "
            "één van die opties voor jou?\n(Beide momenten staan vrij in mijn agenda.)\n\nMet "
            "vriendelijke groet,\nJan Jansen");
  EXPECT_TRUE(offlineInstantReplies({}, std::nullopt, {}, {}).empty());
}

TEST(AssistantReplies, MeetingRequestsNeedAWordAndATime) {
  struct Row {
    std::string subject;
    std::string body;
    bool meeting;
  };
  // The last two rows each miss one half: "gesprek" comes without a moment, and "vrijdag" without
  // a meeting word.
  const std::vector<Row> rows = {
      {"Lunch", "Zin in lunch op 12 maart?", true},
      {"Koffie", "Koffie drinken, wanneer past het jou?", true},
      {"Sync", "Can we schedule a call about the launch?", true},
      {"Teams", "Een teams-call om 10 uur?", true},
      {"Gesprek", "Het gesprek was fijn, dank je.", false},
      {"Planning", "Ik stuur vrijdag de planning.", false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(isMeetingRequest(mail("a@x.nl", "A", r.subject, r.body)), r.meeting) << r.body;
  // This mail holds "afspraak" and "volgende week", but a cancelled meeting is not a request for
  // one.
  EXPECT_FALSE(isMeetingRequest(kCancellation));
  // The text is unchanged from kMeeting, so the automatic sender address alone turns the answer to
  // false.
  Mail bulk = kMeeting;
  bulk.fromEmail = "noreply@events.nl";
  EXPECT_FALSE(isMeetingRequest(bulk));
}

TEST(AssistantReplies, ServiceAnswerParsingAndThreshold) {
  // The first option needs cleaning: the summary is trimmed, the body gets the mail layout, and
  // 91.6 rounds to 92. The second is unusable in each field and gets defaults: "Antwoord", 85 in
  // place of the word "hoog", and no explanation.
  const auto parsed = parseInstantReplies(
      "```json\n{\"reasoning\":\"r\",\"options\":[{\"summary\":\" Ja \",\"body\":\"hoi "
      "anna,\\nprima "
      "dat doen we\",\"explanation\":\"" +
      std::string(250, 'x') +
      "\",\"confidence\":91.6},{\"summary\":\"\",\"body\":\"\",\"explanation\":\"\",\"confidence\":"
      "\"hoog\"}]}\n```");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed.value().size(), 2u);
  EXPECT_EQ(parsed.value()[0].summary, "Ja");
  EXPECT_EQ(parsed.value()[0].body, "Hoi Anna,\n\nPrima dat doen we.");
  EXPECT_EQ(parsed.value()[0].confidence, 92);
  // 250 characters are cut to 197 plus the three-byte ellipsis, 200 bytes in all.
  EXPECT_EQ(*parsed.value()[0].explanation, std::string(197, 'x') + "…");
  EXPECT_EQ(parsed.value()[1].summary, "Antwoord");
  EXPECT_EQ(parsed.value()[1].confidence, 85);
  EXPECT_FALSE(parsed.value()[1].explanation);
  EXPECT_FALSE(parseInstantReplies("Sorry, ik kan dat niet"));

  const std::vector<ReplySuggestion> low = {{"a", "", 60, {}}, {"b", "", 70, {}}};
  // Nothing reaches 78, so one suggestion is kept to avoid an empty list. It is the first, at 60,
  // and not the highest, at 70.
  ASSERT_EQ(filterByThreshold(low, 78).size(), 1u);
  EXPECT_EQ(filterByThreshold(low, 78)[0].summary, "a");
  EXPECT_EQ(filterByThreshold(low, 65).size(), 1u);
  EXPECT_EQ(filterByThreshold(low, 65)[0].summary, "b");
}

TEST(AssistantSensitivity, SendersWordsAndShortMail) {
  struct Row {
    Mail mail;
    bool sensitive;
    std::string category;
    int confidence;
  };
  // Keeps the rows clear of the short-mail rule, so that their sender or words decide. The "Kort"
  // row leaves it out: its 11 words give "other" at 60.
  const std::string filler = " Verder nog een paar woorden om de mail lang genoeg te maken hier.";
  // Sender matches score 90 or 95 and word matches 70, so the 95 for kPayment comes from its
  // address. Domains match at a dot: mail.rabobank.nl counts, notrabobank.nl does not. Confidence
  // is about the verdict itself, which is why mails that are not sensitive also have 95.
  const std::vector<Row> rows = {
      {kPayment, true, "financial", 95},
      {mail("x@mail.rabobank.nl", "", "Info", "Tekst" + filler), true, "financial", 95},
      {mail("x@notrabobank.nl", "", "Info", "Tekst" + filler), false, "", 95},
      {mail("x@belastingdienst.nl", "", "Aanslag", "Tekst" + filler), true, "government", 95},
      {mail("x@utrecht.gemeente.nl", "", "Vergunning", "Tekst" + filler), true, "government", 90},
      {mail("x@x.nl", "", "Uitslag", "De uitslag van het bloedonderzoek" + filler), true, "medical",
       70},
      {mail("x@x.nl", "", "Contract", "Hierbij de concept overeenkomst" + filler), true, "legal",
       70},
      {mail("x@x.nl", "", "Condoleance", "Gecondoleerd met je verlies" + filler), true, "personal",
       70},
      {mail("x@x.nl", "", "Kort", "een twee drie vier vijf zes zeven acht negen tien elf"), true,
       "other", 60},
      {kNewsletter, false, "", 95},
  };
  for (const auto& r : rows) {
    const auto v = detectSensitivity(r.mail);
    EXPECT_EQ(v.isSensitive, r.sensitive) << r.mail.fromEmail << " " << r.mail.subject;
    EXPECT_EQ(v.category.value_or(""), r.category) << r.mail.subject;
    EXPECT_EQ(v.confidence, r.confidence) << r.mail.subject;
  }
  EXPECT_EQ(detectSensitivity(mail("x@x.nl", "", "Kort",
                                   "een twee drie vier vijf zes zeven acht "
                                   "negen tien elf"))
                .reason,
            "Te kort voor zinvol AI-antwoord");
}

}  // namespace
}  // namespace tarvel::assistant
