/*
 * Checks the text that goes to the language model, the reading of what comes back, and the local
 * answers given without it. Mail is first cleaned and cut to an excerpt, then a prompt becomes a
 * request with a kind, a token limit and a finishing step, and the request is serialised with the
 * model that belongs to its kind. The offline functions classify mail, summarise it and answer
 * prompts by fixed text rules, so their results can be compared literally. Expected clock times
 * rely on the tests running in Amsterdam time.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/assistant/offline.hpp"
#include "tarvel/assistant/prepare.hpp"
#include "tarvel/assistant/prompts.hpp"
#include "tarvel/assistant/protocol.hpp"

namespace tarvel::assistant {
namespace {

// The comparison is on the string, so key order counts. A default nlohmann object sorts its keys
// and would put "kind" before "model", which fails here.
TEST(AssistantProtocol, RequestBodyKeepsItsFieldOrder) {
  // The null response format leaves that field out of the body altogether.
  ModelRequest r{"summary", 320, "sys", "user text", 0.2, nullptr};
  EXPECT_EQ(requestBody(r),
            R"({"model":"gpt-4o-mini","max_tokens":320,"system":"sys","messages":[{"role":"user",)"
            R"("content":"user text"}],"kind":"summary","temperature":0.2})");
  // An empty temperature also drops its field instead of writing null. The request carries no
  // model: changing the kind is what switches it from gpt-4o-mini to gpt-4.1.
  r.temperature.reset();
  r.kind = "instant-replies";
  r.responseFormat = {{"type", "json_schema"}};
  EXPECT_EQ(
      requestBody(r),
      R"({"model":"gpt-4.1","max_tokens":320,"system":"sys","messages":[{"role":"user",)"
      R"("content":"user text"}],"kind":"instant-replies","response_format":{"type":"json_schema"}})");
  EXPECT_EQ(modelForKind("awaiting-reply"), "gpt-4o-mini");
  // An unknown kind yields an empty name, not a default model.
  EXPECT_EQ(modelForKind("unknown"), "");
}

TEST(AssistantProtocol, AnswerParserErrors) {
  struct Row {
    int status;
    std::string body;
    std::string outcome;  // the text, or the error message
  };
  const std::string longError(500, 'e');
  // An error status takes its message from a string "error" field and otherwise shows the raw
  // body, as with the number 42. The 500-character body is cut to 420. With status 200, a missing
  // or null "text" and a body that is not JSON all give the same fixed message.
  const std::vector<Row> rows = {
      {200, R"({"text":"hoi"})", "hoi"},
      {500, R"({"error":"x"})", "AI (500): x"},
      {502, "Bad gateway", "AI (502): Bad gateway"},
      {429, R"({"error":42})", R"(AI (429): {"error":42})"},
      {500, longError, "AI (500): " + std::string(420, 'e')},
      {200, R"({"answer":"hoi"})", "AI: ongeldig antwoord"},
      {200, R"({"text":null})", "AI: ongeldig antwoord"},
      {200, "not json", "AI: ongeldig antwoord"},
  };
  for (const auto& r : rows) {
    const auto result = parseAnswer(r.status, r.body);
    // Success and failure share one expected column, so a text returned where an error was due
    // shows up as a mismatch.
    EXPECT_EQ(result ? result.value() : result.error().message, r.outcome) << r.body;
  }
  EXPECT_EQ(stripJsonFence("```json\n{\"a\":1}\n```"), "{\"a\":1}");
  EXPECT_EQ(stripJsonFence("```\n[1]\n```"), "[1]");
  EXPECT_EQ(stripJsonFence(" {\"a\":1} "), "{\"a\":1}");
}

TEST(AssistantText, MailTextDropsHeadersInvitesAndOwnSummaries) {
  Mail m;
  // Link, inline image mark, quoted header lines, bare address, bare time, invite line, dashes and
  // the earlier summary all disappear. The runs of newlines they leave shrink to one blank line.
  m.bodyText =
      "Hoi Anna,\n\nKun je de offerte sturen? https://x.nl/track [cid:img1]\n\n\n"
      "Van: Piet <piet@x.nl>\nVerzonden: maandag\npiet@x.nl\n10:30\nOude tekst hier.\n"
      "Wanneer: dinsdag\n-----\n✦ Samenvatting: iets";
  EXPECT_EQ(assistantMailText(m), "Hoi Anna,\n\nKun je de offerte sturen?\n\nOude tekst hier.");
  Mail html;
  // The plain body has 11 characters and the HTML holds far more text, so the HTML wins. Style and
  // script contents are dropped with their tags, and entities are decoded.
  html.bodyText = "Zie bijlage";
  html.bodyHtml =
      "<style>p{}</style><p>Eerste&nbsp;regel &amp; meer</p><div>Tweede regel die langer is dan "
      "de platte tekst</div><script>x()</script>";
  EXPECT_EQ(assistantMailText(html),
            "Eerste regel & meer Tweede regel die langer is dan de platte tekst");
  Mail longMail;
  // The first space is at position 30, past the limit of 20, so the cut falls inside the word. The
  // ellipsis comes on top of the 20 characters.
  longMail.bodyText = std::string(30, 'a') + " " + std::string(30, 'b');
  EXPECT_EQ(assistantMailText(longMail, 20), std::string(20, 'a') + "…");
}

TEST(AssistantText, ExcerptTakesTheLastFourMessages) {
  std::vector<Mail> messages;
  // The day is pasted in as one digit, which keeps the date valid up to 9 messages. The fifth body
  // is empty to reach the placeholder text.
  for (int i = 1; i <= 5; ++i) {
    Mail m;
    m.fromName = "Afzender " + std::to_string(i);
    m.fromEmail = "a@x.nl";
    m.receivedAt = "2026-03-0" + std::to_string(i) + "T13:05:00Z";
    m.bodyText = i == 5 ? "" : "Bericht " + std::to_string(i);
    messages.push_back(m);
  }
  // Numbering restarts at 1 for the messages kept, so message 2 becomes [1]. 13:05 UTC is written
  // as 14:05.
  EXPECT_EQ(threadExcerpt(messages),
            "[1] Afzender 2 (2 mrt 14:05)\nBericht 2\n\n---\n\n"
            "[2] Afzender 3 (3 mrt 14:05)\nBericht 3\n\n---\n\n"
            "[3] Afzender 4 (4 mrt 14:05)\nBericht 4\n\n---\n\n"
            "[4] Afzender 5 (5 mrt 14:05)\n(geen leesbare tekst)");
}

TEST(AssistantOffline, BulkMailMatchesWholeTokensOfTheLocalPart) {
  struct Row {
    std::string from;
    std::string body;
    bool bulk;
  };
  const std::vector<Row> rows = {
      {"hilde@bakker.nl", "Zullen we dinsdag koffie drinken?", false},
      {"hi@startup.io", "Welcome aboard", true},
      {"no-reply@x.nl", "Uw code", true},
      {"no.reply@x.nl", "Uw code", true},
      {"noreply@x.nl", "Uw code", true},
      {"newsroom@x.nl", "Persbericht", false},
      {"news@x.nl", "Persbericht", true},
      {"info.sales@x.nl", "Prijzen", true},
      {"teamlead@x.nl", "Planning", false},
      {"jan@mail.linkedin.com", "Nieuw bericht", true},
      {"jan@x.nl", "Klik hier om je af te melden of unsubscribe", true},
      {"jan@x.nl", "Copyright 2025 Bedrijf", true},
      {"jan@x.nl", "Nu 20% korting op alles", true},
      {"jan@x.nl", "Het huis is te koop", true},
      {"jan@x.nl", "Ik heb de preferenties gezien", false},
  };
  for (const auto& r : rows) {
    Mail m;
    m.fromEmail = r.from;
    m.bodyText = r.body;
    EXPECT_EQ(bulkMailTest(m), r.bulk) << r.from << " " << r.body;
  }
  // A label is enough by itself: this mail has no body and a personal sender address.
  Mail labelled;
  labelled.fromEmail = "jan@x.nl";
  labelled.labels = {"Newsletter"};
  EXPECT_TRUE(bulkMailTest(labelled));
}

TEST(AssistantOffline, SummariserClassifiesAndFindsDeadlines) {
  EXPECT_EQ(offlineSummarize(""), "• (Geen inhoud om samen te vatten)");
  // The "Jan:" line names the sender for the first bullet and is not summarised as text.
  EXPECT_EQ(offlineSummarize("Jan:\nOk."),
            "• Jan stuurde een korte mail zonder duidelijke inhoud.");
  // Sentences after the request are left out of the summary, and the deadline phrase runs on to
  // the end of its sentence.
  EXPECT_EQ(offlineSummarize("Jan:\nHoi Anna. Kun je de offerte voor vrijdag sturen? Het bedrag "
                             "is 700 euro. We hebben het al besproken."),
            "• Jan stelt een vraag of doet een verzoek.\n• Hoi Anna.\n• Kun je de offerte voor "
            "vrijdag sturen?\n• Deadline: voor vrijdag sturen.");
  // The deadline line follows from a time word alone, so a thank-you that mentions "vandaag" gets
  // one too.
  EXPECT_EQ(offlineSummarize("Dank voor het gesprek van vandaag, alles is helder voor ons."),
            "• Bevestiging of dankbericht.\n• Dank voor het gesprek van vandaag, alles is helder "
            "voor ons.\n• Deadline: vandaag.");
  struct Row {
    std::string text;
    std::string phrase;
  };
  // The phrase includes a leading "voor" and a following hour, but stops before punctuation: "1
  // april; graag" gives "1 april". No time words give an empty string.
  const std::vector<Row> rows = {
      {"Graag voor donderdag 12 uur, dank", "voor donderdag 12 uur"},
      {"We zien elkaar vrijdag om 14:30.", "vrijdag om 14:30"},
      {"Kan het volgende week?", "volgende week"},
      {"Graag voor eind van de maand.", "voor eind van de maand"},
      {"Lever het op 12 maart in.", "12 maart"},
      {"Lever het op 12-3 in.", "12-3"},
      {"De deadline is 1 april; graag op tijd", "1 april"},
      {"Geen haast.", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(deadlinePhrase(r.text), r.phrase) << r.text;
}

TEST(AssistantOffline, FreePromptsAnswerLocally) {
  struct Row {
    std::string prompt;
    std::string locale;
    std::string answer;
  };
  const std::string ask =
      "Op basis van zoekresultaten uit hun mailbox.\nDe gebruiker vraagt: \"offerte\"\n";
  // Markers in the prompt select the answer. Search hits keep their numbers, lose their type and
  // stop after three of the four. Translation to Dutch returns a notice with the source text,
  // while English is translated by fixed rules. A prompt that matches no marker is treated as a
  // draft and polished as mail, as in the last row.
  const std::vector<Row> rows = {
      {ask, "nl", "Geen treffers om samen te vatten voor “offerte”."},
      {ask + "[1] (mail) Offerte dak\n[2] (event) Overleg\n[3] (mail) Factuur\n[4] (mail) Meer",
       "nl",
       "Voor “offerte” zijn dit relevante treffers: [1] Offerte dak; [2] Overleg; [3] "
       "Factuur. Tik hieronder voor details."},
      {"[DAY_BRIEF_AI]\ndata", "en",
       "Here is your day at a glance — see urgent mail and today's agenda below."},
      {"[AUTO_LABEL_JSON]\ndata", "nl", "{\"suggestions\":[]}"},
      {"Meeting: kwartaaloverleg\nagenda", "nl",
       "Cloud AI niet bereikbaar. Zet OPENAI_API_KEY op de server en blijf ingelogd."},
      {"Translate the following email to Dutch\n\nHoi", "nl",
       "[Mock-mode: Dutch niet ondersteund in mock — activeer OpenAI voor echte vertaling]\n\nHoi"},
      {"Translate the following email to English\n\nBedankt voor de offerte van maandag", "nl",
       "Thanks for the quote of Monday."},
      {"List the concrete action items\n\nKun je de factuur sturen? Graag bevestig de datum voor "
       "vrijdag.",
       "nl", "• De factuur sturen.\n• Bevestig de datum voor vrijdag. ⏰ voor vrijdag."},
      {"hoi jan,\nkun je dit doen", "nl", "Hoi Jan,\n\nKun je dit doen?"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(writeFromPromptOffline(r.prompt, r.locale), r.answer) << r.prompt;
}

TEST(AssistantPrompts, FreePromptRequestsByKind) {
  // The marker selects the kind and is then removed, so the model sees just the data.
  const auto brief = writeFromPromptRequest("[DAY_BRIEF_AI]\nDe data", "nl");
  EXPECT_EQ(brief.request.kind, "day-brief");
  EXPECT_EQ(brief.request.user, "De data");
  EXPECT_EQ(brief.request.maxTokens, 160);
  const auto summary = writeFromPromptRequest("Summarize this email\n\nTekst", "en");
  EXPECT_EQ(summary.request.kind, "write-from-prompt");
  // A summary is finished as plain text; the mail layout would split it into greeting and
  // paragraphs. The drafting prompt below does get the mail finish.
  EXPECT_EQ(summary.finish, Finish::PolishText);
  EXPECT_NE(summary.request.system.find("in English from the user's prompt"), std::string::npos);
  EXPECT_EQ(writeFromPromptRequest("Schrijf een mail", "nl").finish, Finish::PolishMailText);
  // The name is taken up to the "@" or the first space and not split at dots, and just its first
  // letter is raised. An empty name leaves the greeting bare.
  EXPECT_EQ(toneGreeting("formeel", "jan.de.vries@x.nl"), "Geachte Jan.de.vries,");
  EXPECT_EQ(toneGreeting("informeel", "anna bakker"), "Hé Anna,");
  EXPECT_EQ(toneGreeting("vriendelijk", ""), "Hoi,");
}

}  // namespace
}  // namespace tarvel::assistant
