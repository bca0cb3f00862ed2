// The composer's rules: recipient fields, answers' recipients, subjects, the text tools, meetings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvel/compose/editing.hpp"
#include "tarvel/compose/meeting.hpp"
#include "tarvel/compose/recipients.hpp"

using namespace tarvel::compose;
using Strings = std::vector<std::string>;

namespace {
// Leaving out the name gives a contact without one, which differs from an empty name; several
// rules below then fall back to the address.
Contact c(std::string email, std::optional<std::string> name = std::nullopt) {
  return {std::move(email), std::move(name)};
}
// Drops the names and keeps the order, so the list comparisons below are about addresses and their
// positions.
Strings emails(const std::vector<Contact>& list) {
  Strings out;
  for (const auto& x : list) out.push_back(x.email);
  return out;
}
}  // namespace

TEST(Recipients, FieldTextParsesToAddressesOnceInFirstOrder) {
  // Addresses are lowered before they are compared, so the second anna is a duplicate. "hallo" has
  // no @ and disappears without an error.
  EXPECT_EQ(parseRecipients("Anna@Example.nl; bob@example.com, anna@example.nl  hallo"),
            (Strings{"anna@example.nl", "bob@example.com"}));
  // The first three pieces each lack a part: nothing before the @, nothing after the dot, nothing
  // between @ and dot. Tabs and line breaks separate as well.
  EXPECT_EQ(parseRecipients("@x.nl a@b. a@.nl a@b.c\t\nq@r.s"), (Strings{"a@b.c", "q@r.s"}));
  EXPECT_TRUE(parseRecipients("  ,; ").empty());
}

TEST(Recipients, AutocompleteTokenRankingAndPicking) {
  // After the name come how often the contact was used and a moment of last use, where higher is
  // more recent.
  std::vector<KnownContact> known = {
      {"piet@werk.nl", "Piet", 3, 10},       {"anna@werk.nl", "Anna", 1, 50},
      {"an@thuis.nl", std::nullopt, 1, 99},  {"joan@werk.nl", "Joan", 9, 1},
      {"xavier@werk.nl", "Xanne", 2, 5},
  };
  // The token is what follows the last separator, trimmed; right after a separator it is empty.
  EXPECT_EQ(currentToken("piet@werk.nl, an"), "an");
  EXPECT_EQ(currentToken("piet@werk.nl, "), "");
  EXPECT_EQ(currentToken("  an  "), "an");

  // Starting with the token first (the recent one before the older), then by use.
  std::vector<std::string> order;
  // an@ and anna@ start with the token and were each used once, so recency decides: 99 before 50.
  // Joan only contains it and follows despite nine uses. Xavier matches through the name Xanne,
  // not the address.
  for (const auto& k : suggestions("piet@werk.nl, an", known)) order.push_back(k.email);
  EXPECT_EQ(order, (Strings{"an@thuis.nl", "anna@werk.nl", "joan@werk.nl", "xavier@werk.nl"}));
  // Focus with an empty token: most used first; present addresses left out.
  order.clear();
  // Joan has the most uses but is already in the field. Of the rest, Piet has 3 uses and Xavier 2;
  // the two with one use each are again ordered by recency.
  for (const auto& k : suggestions("joan@werk.nl, ", known)) order.push_back(k.email);
  EXPECT_EQ(order, (Strings{"piet@werk.nl", "xavier@werk.nl", "an@thuis.nl", "anna@werk.nl"}));

  // A pick replaces the unfinished token, but a finished address at the end stays and the pick is
  // added after it. The closing ", " leaves an empty token, ready for the next name.
  EXPECT_EQ(pickSuggestion("piet@werk.nl, an", "anna@werk.nl"), "piet@werk.nl, anna@werk.nl, ");
  EXPECT_EQ(pickSuggestion("", "anna@werk.nl"), "anna@werk.nl, ");
  EXPECT_EQ(pickSuggestion("piet@werk.nl", "anna@werk.nl"), "piet@werk.nl, anna@werk.nl, ");
  EXPECT_EQ(pickSuggestion("piet@werk.nl, ", "anna@werk.nl"), "piet@werk.nl, anna@werk.nl, ");
}

TEST(Recipients, ReplyAllListsAsTheAnswerNeedsThem) {
  const std::string me = "ik@tarvel.test";
  struct Case {
    const char* name;
    MessageParties anchor;
    Strings to, cc;
  };
  // The sender goes first in To, followed by the others from the original To, minus the user, who
  // is recognised whatever the capitals. If the user is the sender, the old To is addressed again.
  // If that leaves To empty, the first Cc moves up: c goes to To and d stays in Cc. An address
  // already in To is not repeated in Cc.
  const std::vector<Case> cases = {
      {"from A to me and B, Cc C",
       {c("a@x.nl", "A"), {c("IK@tarvel.test"), c("b@x.nl")}, {c("c@x.nl")}},
       {"a@x.nl", "b@x.nl"},
       {"c@x.nl"}},
      {"sent by me to B, Cc C", {c(me), {c("b@x.nl")}, {c("c@x.nl")}}, {"b@x.nl"}, {"c@x.nl"}},
      {"only Cc besides me", {c(me), {c(me)}, {c("c@x.nl"), c("d@x.nl")}}, {"c@x.nl"}, {"d@x.nl"}},
      {"duplicates and invalid ones",
       {c("a@x.nl"), {c("A@X.nl"), c("geen-adres")}, {c("a@x.nl"), c("b@x.nl")}},
       {"a@x.nl"},
       {"b@x.nl"}},
  };
  for (const auto& k : cases) {
    // No fallback target is passed, so these lists must come from the message alone.
    const auto lists = replyAllLists(k.anchor, me, std::nullopt);
    EXPECT_EQ(emails(lists.to), k.to) << k.name;
    EXPECT_EQ(emails(lists.cc), k.cc) << k.name;
  }
  // Nothing left at all: the reply target answers.
  const auto alone = replyAllLists({c(me), {c(me)}, {}}, me, c("z@x.nl", "Zoë"));
  EXPECT_EQ(emails(alone.to), Strings{"z@x.nl"});
}

TEST(Recipients, ReplyTargetSkipsTheUserAndInvalidSenders) {
  const std::vector<MessageParties> others = {{c("ik@tarvel.test"), {}, {}},
                                              {c("kapot"), {}, {}},
                                              {c("b@x.nl", "Bea"), {}, {}}};
  const auto target = replyTarget(MessageParties{c("IK@tarvel.test"), {}, {}}, others,
                                  {c("p@x.nl")}, "ik@tarvel.test");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->email, "b@x.nl");
  // With no message and only the user as participant there is nobody to answer, and the result is
  // empty.
  EXPECT_FALSE(replyTarget(std::nullopt, {}, {c("ik@tarvel.test")}, "ik@tarvel.test"));
}

TEST(Recipients, FinalListsNamesAndLabels) {
  // The mode is left at its default, which behaves as a reply: the target becomes To and the extra
  // text becomes Cc.
  RecipientInput reply;
  reply.target = c("b@x.nl", "Bea");
  reply.extraText = "b@x.nl; c@x.nl";
  auto out = finalRecipients(reply);
  EXPECT_EQ(out.primary, "b@x.nl");
  EXPECT_EQ(out.name, "Bea");
  EXPECT_EQ(emails(out.to), Strings{"b@x.nl"});
  EXPECT_EQ(emails(out.cc), Strings{"c@x.nl"});  // Extra skips what To has

  RecipientInput all;
  all.mode = Mode::ReplyAll;
  all.replyAll = {{c("a@x.nl"), c("b@x.nl", "Bea")}, {c("c@x.nl")}};
  all.extraText = "d@x.nl c@x.nl";
  out = finalRecipients(all);
  EXPECT_EQ(out.name, "a");  // no name: the local part
  EXPECT_EQ(emails(out.cc), (Strings{"c@x.nl", "d@x.nl"}));
  // The label names the first address and counts the others; the tooltip spells out the whole
  // list, with names where known.
  const auto label = replyAllLabel(out.to);
  EXPECT_EQ(label.text, "a@x.nl en 1 ander");
  EXPECT_EQ(label.tooltip, "a@x.nl; Bea <b@x.nl>");

  RecipientInput forward;
  forward.mode = Mode::Forward;
  forward.toText = " Jan@x.nl , k@x.nl";
  out = finalRecipients(forward);
  // The primary address and the name keep the capitals as typed, while the list is lowered.
  EXPECT_EQ(out.primary, "Jan@x.nl");
  EXPECT_EQ(out.name, "Jan");
  EXPECT_EQ(emails(out.to), (Strings{"jan@x.nl", "k@x.nl"}));
}

TEST(Recipients, CcSuggestionsCountWhoWentAlong) {
  // Four messages have baas in To, whatever the capitals. Team went along in the first (Cc) and
  // the second (To), so 2; hr in the first and third, so 2; een only once, which is too few to be
  // suggested. If the message to ander counted, team and hr would both reach 3.
  const std::vector<SentMessage> sent = {
      {{"baas@x.nl"}, {"team@x.nl", "hr@x.nl"}},
      {{"baas@x.nl", "team@x.nl"}, {}},
      {{"Baas@x.nl"}, {"hr@x.nl", "hr@x.nl"}},
      {{"ander@x.nl"}, {"team@x.nl", "hr@x.nl"}},  // without the first To: not counted
      {{"baas@x.nl"}, {"een@x.nl"}},
  };
  auto found = ccSuggestions("baas@x.nl", sent, {});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].email, "team@x.nl");
  EXPECT_EQ(found[1].email, "hr@x.nl");
  EXPECT_EQ(found[1].count, 2);  // twice in one message counts once
  // Addresses already present are left out, again regardless of capitals, so only hr remains.
  EXPECT_EQ(ccSuggestions("baas@x.nl", sent, {"TEAM@x.nl"}).size(), 1u);
}

TEST(Editing, SubjectsAndTheInitialBody) {
  // The subject typed by the user wins and gets no prefix. After that comes the message's subject,
  // then the thread's. An existing "RE:" is recognised in capitals and not doubled.
  EXPECT_EQ(subject(Mode::Reply, "", "Offerte", "Draad"), "Re: Offerte");
  EXPECT_EQ(subject(Mode::ReplyAll, "", "RE: Offerte", ""), "RE: Offerte");
  EXPECT_EQ(subject(Mode::Reply, "Eigen", "Offerte", ""), "Eigen");
  EXPECT_EQ(subject(Mode::Forward, "", "", "Draad"), "Fwd: Draad");

  // An empty body stays empty: no signature is added to it.
  EXPECT_EQ(initialBody("", "Groet, Ik", false, false), "");
  EXPECT_EQ(initialBody("Hoi", "Groet,\nIk", false, false), "Hoi\n\nGroet,\nIk");
  // A signature that already ends the text is recognised despite other capitals and spacing, so it
  // is not added twice and the text is left as it was.
  EXPECT_EQ(initialBody("Hoi\n\ngroet,   ik", "Groet,\nIk", false, false), "Hoi\n\ngroet,   ik");
  EXPECT_EQ(initialBody("Hoi", "Groet", true, false), "Hoi");
  EXPECT_EQ(initialBody("Hoi", "Groet", false, true), "Hoi");
}

TEST(Editing, InlineMarkersGoInOnTheirOwnLinesAndComeOutWithTheirChip) {
  // Brackets and parentheses in a file name would break the marker's own syntax, so they become
  // spaces, and a run of them becomes one. A name with nothing left gets a fixed word instead.
  EXPECT_EQ(inlineMarker("scherm[1]((kopie)).png", "inline-1@tarvel"),
            "![scherm 1 kopie .png](cid:inline-1@tarvel)");
  EXPECT_EQ(inlineMarker("[]()", "x"), "![afbeelding](cid:x)");

  const std::string text = "Zie één:ná";  // the selection counts UTF-16 units
  // Position 8 lies just after the colon in UTF-16 units. In UTF-8 the same place is byte 10,
  // because each é takes two bytes.
  const auto edit = insertMarkers(text, 8, 8, {"![a](cid:1)", "![b](cid:2)"});
  EXPECT_EQ(edit.text, "Zie één:\n![a](cid:1)\n![b](cid:2)\nná");
  // The caret lands at the start of the rest: 8 units, a line break, a marker of 11, a break,
  // another 11 and a break, 33 in all.
  EXPECT_EQ(edit.selectionStart, 8u + 1 + 11 + 1 + 11 + 1);

  EXPECT_EQ(removeInlineMarkers(edit.text, "1"), "Zie één:\n![b](cid:2)\nná");
  // A marker on its own line goes with that line, without leaving a double gap; one inside a
  // sentence leaves the text around it alone. Both markers with this id are removed.
  EXPECT_EQ(removeInlineMarkers("a\n\n![x](cid:9)\n\nb ![y](cid:9)", "9"), "a\n\nb ");
  // The id must match as a whole: "1" is only the beginning of "10".
  EXPECT_EQ(removeInlineMarkers("![a](cid:10)", "1"), "![a](cid:10)");
}

TEST(Editing, FormattingTools) {
  auto bold = wrapSelection("zeg hallo nu", 4, 9, "**");
  EXPECT_EQ(bold.text, "zeg **hallo** nu");
  // Both ends move by the length of the mark, 4 to 6 and 9 to 11, so "hallo" itself stays
  // selected.
  EXPECT_EQ(bold.selectionStart, 6u);
  EXPECT_EQ(bold.selectionEnd, 11u);
  auto caret = wrapSelection("ab", 1, 1, "_");
  EXPECT_EQ(caret.text, "a__b");
  EXPECT_EQ(caret.selectionStart, 2u);

  // The selection starts on the last letter of "een", yet the whole line gets its dash: lines
  // count, not characters. Blank lines are skipped.
  EXPECT_EQ(toggleList("intro\neen\n\ntwee", 8, 15).text, "intro\n- een\n\n- twee");
  EXPECT_EQ(toggleList("intro\n- een\n\n- twee", 7, 19).text, "intro\neen\n\ntwee");
  // Dashes are removed only if each filled line has one. In a mixed selection the missing ones are
  // added.
  EXPECT_EQ(toggleList("- een\ntwee", 0, 9).text, "- een\n- twee");

  EXPECT_EQ(linkDefault("https://x.nl"), "https://x.nl");
  EXPECT_EQ(linkDefault("site"), "https://");
  EXPECT_EQ(insertLink("lees dit", 5, 8, "https://x.nl").text, "lees [dit](https://x.nl)");
  // Without a selection the address doubles as the link text.
  EXPECT_EQ(insertLink("lees ", 5, 5, "https://x.nl").text, "lees [https://x.nl](https://x.nl)");

  EXPECT_EQ(attachmentHolding(200 * 1024), Holding::DataUrl);
  EXPECT_EQ(attachmentHolding(300 * 1024), Holding::ObjectUrl);
  EXPECT_EQ(attachmentHolding(30.0 * 1024 * 1024), Holding::Refused);
}

TEST(Meeting, InvitationTextAndRanges) {
  // TZ=Europe/Amsterdam: 16 Dec 2026 10:00 local is 09:00 UTC.
  const std::int64_t start = 1797411600000;  // 2026-12-16T09:00:00Z
  EXPECT_EQ(meetingRange(start, start + 1'800'000), "woensdag 16 december 2026, 10:00\u201310:30");
  EXPECT_EQ(meetingRange(start, start), "woensdag 16 december 2026");
  // Within one day only the second time is added; once the end falls on another day, both dates
  // are written out in full.
  EXPECT_EQ(meetingRange(start, start + 86'400'000),
            "woensdag 16 december 2026, 10:00 t/m donderdag 17 december 2026, 10:00");

  Meeting m{"Korte afstemming", start, start + 1'800'000, meetLink({0, 1, 2, 3, 4, 5, 6, 7, 8, 21}),
            std::string("  "), {c("a@x.nl", "Anna"), c("b@x.nl")}};
  // The ten numbers are positions in an alphabet that is not the full a to z: 8 gives j rather
  // than i, and 21 gives z.
  EXPECT_EQ(m.videoLink, "https://meet.google.com/abc-defg-hjz");
  // The field after the link holds only spaces and so gets no line. A guest without a name appears
  // by address.
  EXPECT_EQ(invitationText(m),
            "\u2014 Uitnodiging \u2014\n\U0001F4C5 Korte afstemming\n"
            "\U0001F550 woensdag 16 december 2026, 10:00\u201310:30\n"
            "\U0001F3A5 https://meet.google.com/abc-defg-hjz\n\U0001F465 Anna, b@x.nl");

  // The given moment is 15 December, 15:00 in Amsterdam. The proposal is the next day at 10:00
  // local time, for half an hour.
  const auto [from, to] = defaultMeetingTimes(start - 86'400'000 + 5 * 3'600'000);
  EXPECT_EQ(from, start);
  EXPECT_EQ(to - from, 1'800'000);
}

TEST(Meeting, FollowUpPicker) {
  // No choice and a choice of 0 are different: the first follows the default of 2 days, the second
  // means no follow-up.
  EXPECT_EQ(followUpPicker(std::nullopt, 2, false).button, "2d");
  EXPECT_EQ(followUpPicker(std::nullopt, 2, false).ariaLabel, "Follow-up: standaard 2 dagen");
  EXPECT_EQ(followUpPicker(0, 2, false).button, "Geen");
  EXPECT_EQ(followUpPicker(5, 2, false).button, "5d");
  const auto detailed = followUpPicker(5, 2, true);
  ASSERT_EQ(detailed.options.size(), 8u);
  EXPECT_EQ(detailed.options[1].label, "1 dag");
  EXPECT_EQ(detailed.options[4].hint, "normaal");
  EXPECT_EQ(detailed.options[6].hint, "lange termijn");
  EXPECT_EQ(followUpPicker(std::nullopt, 2, false).options.size(), 7u);
}

TEST(Recipients, NamedAddressesBecomeTheirAddressAndOtherPiecesStayMarked) {
  // The comma inside the quoted name does not split the piece.
  EXPECT_EQ(parseRecipients("Jan <Jan@X.nl>, \"Jansen, Piet\"<piet@y.nl>"),
            (Strings{"jan@x.nl", "piet@y.nl"}));
  // The address in angle brackets is good, but the name before it is still a loose piece and is
  // marked. The space in "piet@ x.nl" makes two pieces, neither of them an address.
  EXPECT_EQ(invalidRecipients("Jan <jan@x.nl>; piet@ x.nl"), (Strings{"Jan", "piet@", "x.nl"}));
  // Text with named addresses is rewritten to bare addresses joined by ", ", with semicolons and
  // line breaks replaced. Angle brackets that hold no address leave the text as it was.
  const std::vector<std::pair<std::string, std::string>> pasted = {
      {"Jan Jansen <Jan@X.nl>", "jan@x.nl"},
      {"\"Jansen, Jan\" <jan@x.nl>; Piet <piet@y.nl>\nanna@z.nl", "jan@x.nl, piet@y.nl, anna@z.nl"},
      {"anna@z.nl, bob@z.nl", "anna@z.nl, bob@z.nl"},
      {"a < b > c", "a < b > c"},
  };
  for (const auto& [text, expected] : pasted) EXPECT_EQ(pastedRecipients(text), expected) << text;
}
