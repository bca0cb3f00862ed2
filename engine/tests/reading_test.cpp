// Received HTML: trackers, links and base addresses, inline images, the frame's height.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tarvel/reading/render.hpp"
#include "tarvel/reading/view.hpp"
#include "tarvel/time/iso.hpp"

using namespace tarvel::reading;
using Opt = std::optional<std::string>;

TEST(Trackers, PixelTagsAreStrippedAndCountedRealImagesStay) {
  // Each of the four pixel tags uses another spelling: quoted attributes, capitals with spaces
  // around the equals sign, a bare value running into "/>", and a height inside style. The two
  // images that stay have width 120, height 10 and width 11, which all start with a 1, so the size
  // must be compared as a whole number and not by its first digit.
  const std::string html =
      R"(<p>Hoi</p><img src="https://t.example/o.gif" width="1" height="1">)"
      R"(<IMG SRC=x Width = '1'><img src=y width=1/><img style="display:block; height: 1px" src=z>)"
      R"(<img src="logo.png" width="120" height="10"><img src="a.png" width="11">)";
  EXPECT_EQ(stripPixelTags(html),
            R"(<p>Hoi</p><img src="logo.png" width="120" height="10"><img src="a.png" width="11">)");
  // Four pixel tags, one of them by size and style both... here each by one rule.
  EXPECT_EQ(trackerReport(html, "").count, 4);
  EXPECT_EQ(trackerReport("<p>geen</p>", "gewoon tekst").count, 0);
}

TEST(Trackers, LinksAndKnownServicesCount) {
  // The first link counts for its utm_source parameter and the second for its /track/ path, while
  // the service is found in the plain text argument. Only the service lands in domains, and
  // without its "us1" host part.
  auto report = trackerReport(
      R"(<a href="https://shop.example/sale?utm_source=mail">x</a> <a href="https://e.example/track/1">y</a>)",
      "Afmelden: https://us1.list-manage.com/unsubscribe?u=1");
  EXPECT_EQ(report.count, 3);  // two tagged links and one service
  EXPECT_EQ(report.domains, std::vector<std::string>{"list-manage.com"});
}

TEST(Trackers, TrackingAddresses) {
  // Matching ignores case, as Beacon shows, and accepts addresses without a scheme. The last row
  // never closes its IPv6 bracket, and such an unreadable address has to give false instead of
  // failing.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://click.mailer.example/x.gif", true},
      {"https://Beacon.Example.com/a", true},
      {"https://example.com/wf/open?upn=1", true},
      {"https://example.com/click?id=1", true},  // the "?" parts look at the query too
      {"//cdn.example.com/pixel.gif", true},
      {"https://example.com/img/logo.png", false},
      {"/images/header.jpg", false},
      {"http://[::1", false},
  };
  for (const auto& [url, tracking] : cases) EXPECT_EQ(isTrackingUrl(url), tracking) << url;
}

TEST(Links, NormalisedForOpeningOrRefused) {
  const Opt base = "https://nieuws.example.nl/2026/12/";
  // Each row holds the href, the base and the expected result, where nullopt means the link is
  // refused. Browsers drop tabs inside an address and ignore the case of a scheme, so both
  // disguised javascript rows must be caught too. Relative links need an http(s) base: from
  // /2026/12/ the two ".." steps drop 12 and 2026, which gives /archief/. A mailto link also
  // passes only when a base is given.
  const std::vector<std::tuple<std::string, Opt, Opt>> cases = {
      {"www.example.nl/a", std::nullopt, "https://www.example.nl/a"},
      {"  https://a.nl/x ", std::nullopt, "https://a.nl/x"},
      {"//cdn.nl/x", std::nullopt, "https://cdn.nl/x"},
      {"javascript:alert(1)", base, std::nullopt},
      {"java\tscript:alert(1)", base, std::nullopt},
      {" JaVaScRiPt:alert(1)", base, std::nullopt},
      {"data:text/html,<b>x</b>", base, std::nullopt},
      {"cid:logo@x", base, std::nullopt},
      {"#", base, std::nullopt},
      {"", base, std::nullopt},
      {"artikel.html", std::nullopt, std::nullopt},
      {"artikel.html", base, "https://nieuws.example.nl/2026/12/artikel.html"},
      {"../../archief/?p=2#boven", base, "https://nieuws.example.nl/archief/?p=2#boven"},
      {"/over", base, "https://nieuws.example.nl/over"},
      {"?week=51", base, "https://nieuws.example.nl/2026/12/?week=51"},
      {"mailto:redactie@example.nl", base, "mailto:redactie@example.nl"},
      {"mailto:redactie@example.nl", std::nullopt, std::nullopt},
      {"gopher://oud.example", base, std::nullopt},
      {"artikel.html", "javascript:x", std::nullopt},
  };
  for (const auto& [href, b, expected] : cases)
    EXPECT_EQ(normaliseHref(href, b), expected) << href << " base " << b.value_or("-");
}

TEST(Links, BaseFromTheRawText) {
  // The tag is found in unparsed text, so quoting, capitals and attribute order vary per row. The
  // unquoted value must end before ">" but keep its slash, and "basefont" must not pass for
  // "base". Relative and javascript bases give nullopt, which leaves relative links without a
  // base. The javascript row uses the delimiter x because its text contains a parenthesis followed
  // by a quote, which would end a plain raw string.
  const std::vector<std::pair<std::string, Opt>> cases = {
      {R"(<head><base href="https://n.example/a/"></head>)", "https://n.example/a/"},
      {R"(<BASE target=_blank HREF=https://n.example/>)", "https://n.example/"},
      {R"(<base href='  https://n.example/b/ '>)", "https://n.example/b/"},
      {R"x(<base href="javascript:alert(1)">)x", std::nullopt},
      {R"(<base href="/relatief/">)", std::nullopt},
      {R"(<basefont href="https://x.example/"><p>geen basis</p>)", std::nullopt},
      {R"(<p>geen basis</p>)", std::nullopt},
  };
  for (const auto& [html, expected] : cases) EXPECT_EQ(baseFromText(html), expected) << html;
}

TEST(InlineImages, PlanDecidesResolvingAndTheOneRefetch) {
  // The body names a cid image while the count passed is 0, so a refetch is asked for; with a
  // count of 2 the next plan resolves without one. Ids are compared without case and angle
  // brackets, so logo@x and <Logo@X> are one id.
  auto plan = inlinePlan(R"(<img src="cid:logo@x"><img src='CID:<Logo@X>'>)", 0, false);
  EXPECT_TRUE(plan.refetch);
  EXPECT_TRUE(plan.singleContentId);  // one id, written twice
  plan = inlinePlan(R"(<img src="cid:a"><img src="cid:b">)", 2, false);
  EXPECT_TRUE(plan.resolve);
  EXPECT_FALSE(plan.refetch);
  EXPECT_FALSE(plan.singleContentId);
  // No image tag at all: an attachment may still be the picture the mail is about.
  EXPECT_TRUE(inlinePlan("<p>Zie bijlage</p>", 1, false).resolve);
  // Here an image tag exists but points to the web, so there is no cid target and the attachment
  // is not taken for a missing picture.
  EXPECT_FALSE(inlinePlan(R"(<img src="https://x/y.png">)", 1, false).resolve);
}

TEST(InlineImages, AttachmentsMatchTargetsOnceEach) {
  const std::vector<InlineAttachment> files = {
      {"a1", "logo.png", "image/png", "", 5000, false, false},
      {"a2", "foto.jpg", "image/jpeg", "<Foto-1@mail>", 90000, true, false},
      {"a3", "", "image/gif", "", 800, true, true},
      {"a4", "offerte.pdf", "application/pdf", "", 120000, false, false},
  };
  // By content id (case and brackets aside), then by the name's stem.
  EXPECT_EQ(matchInlineImages({"cid:foto-1@mail", "cid:logo@abc.example"}, files, false),
            (std::vector<Opt>{"a2", "a1"}));
  // One attachment serves one target; the one real image left goes to the next; an empty file
  // name matches no stem.
  EXPECT_EQ(matchInlineImages({"cid:logo@x", "cid:logo@y", "cid:zz"}, files, false),
            (std::vector<Opt>{"a1", "a2", std::nullopt}));
  // The mail names one id that matches nothing: the largest real image shows it.
  EXPECT_EQ(matchInlineImages({"cid:onbekend"}, files, true), (std::vector<Opt>{"a2"}));
}

TEST(InlineImages, OrphanImageOnlyWhenLargeOrInline) {
  // With both flags off, size decides: 40000 bytes is enough and 20000 is not. The pair below
  // shows two refusals at 90000 bytes, a PDF for its type and image001.png even though its first
  // flag is set, so neither size nor that flag is enough by itself.
  EXPECT_EQ(orphanImage({{"j", "vakantie.jpg", "image/jpeg", "", 40000, false, false}}), "j");
  EXPECT_EQ(orphanImage({{"j", "klein.jpg", "image/jpeg", "", 20000, false, false}}), std::nullopt);
  EXPECT_EQ(orphanImage({{"p", "plan.pdf", "application/pdf", "", 90000, true, false},
                         {"s", "image001.png", "image/png", "", 90000, true, true}}),
            std::nullopt);
}

TEST(Frame, HeightFollowsTheViewportAndIgnoresJitter) {
  // The second number is the viewport and the third the content height. Compact content of 5000 is
  // cut to 420 or 520 depending on the viewport, and Forward has a floor of 120, as content of 10
  // shows. Reading adds 8 to the content, so 5000 gives 5008. With a previous height of 5008,
  // content of 5004 would give 5012, a change of 4 that is ignored, so the frame and its content
  // cannot push each other up.
  EXPECT_EQ(frameHeight(Viewport::Compact, 1000, 5000, std::nullopt), 420);
  EXPECT_EQ(frameHeight(Viewport::Compact, 2000, 5000, std::nullopt), 520);
  EXPECT_EQ(frameHeight(Viewport::Forward, 1000, 10, std::nullopt), 120);
  EXPECT_EQ(frameHeight(Viewport::Reading, 800, 5000, std::nullopt), 5008);
  // Mail CSS with height:100% would grow with the frame; small changes and the cap stop it.
  EXPECT_EQ(frameHeight(Viewport::Reading, 800, 5004, 5008), 5008);
  EXPECT_EQ(frameHeight(Viewport::Reading, 800, 1'000'000, std::nullopt), kMaxFrameHeight);
}

TEST(ReadingView, SubtitleAndSnippets) {
  // Entities are decoded and runs of spaces collapse to one. The result is plain text that can
  // contain a literal "<b>", so it must be escaped again before it goes into HTML.
  EXPECT_EQ(subtitle("Hoi&nbsp;&amp;&#32;dag &#x1F600;  &lt;b&gt;", {}), "Hoi & dag 😀 <b>");
  // A blank snippet falls back to the participants, each by name or else by address.
  EXPECT_EQ(subtitle("  ", {{"an@x.nl", "An"}, {"bo@x.nl", std::nullopt}}), "An, bo@x.nl");
  std::string thirty;
  for (int i = 1; i <= 30; ++i) thirty += "w" + std::to_string(i) + " ";
  // The word limit is 28, and a cut at that limit adds no ellipsis, since the last piece is
  // exactly "w28".
  EXPECT_EQ(collapsedSnippet(thirty).substr(collapsedSnippet(thirty).rfind(' ') + 1), "w28");
  // These 28 words stay within the word limit but come to over 300 characters, so the length limit
  // does the cutting. It keeps 157 bytes, fourteen words with their spaces plus "abc", and may
  // therefore end inside a word. The ellipsis adds three bytes in UTF-8, so the total is 160.
  std::string longWords;
  for (int i = 0; i < 28; ++i) longWords += "abcdefghij ";
  const std::string cut = collapsedSnippet(longWords);
  EXPECT_EQ(cut.size(), 157u + std::string("…").size());
  EXPECT_EQ(cut.substr(157), "…");
  EXPECT_EQ(collapsedSnippet(" \n "), "(Geen tekstvoorbeeld)");
  EXPECT_EQ(collapsedSnippet("a&nbsp;b &amp; c"), "a b & c");
}

TEST(ReadingView, ContactsSendersAndSubjects) {
  EXPECT_EQ(contactList({{"an@x.nl", "An de Vries"}, {"bo@x.nl", std::nullopt}}),
            "An de Vries <an@x.nl>, bo@x.nl");
  // The user's own address is recognised after trimming and without regard to case. The flags keep
  // the order of the senders.
  EXPECT_EQ(sentByMe({" Ik@Example.NL ", "ander@x.nl"}, "ik@example.nl"),
            (std::vector<bool>{true, false}));
  EXPECT_EQ(forwardSubject("Fwd: offerte"), "Fwd: offerte");
  // Only an existing forward prefix stops a new one; a reply prefix stays behind "Fwd:".
  EXPECT_EQ(forwardSubject("Re: offerte"), "Fwd: Re: offerte");
  EXPECT_TRUE(isNewsletter({}, "De Wekelijks update"));
  EXPECT_TRUE(isNewsletter({"newsletter"}, "Hallo"));
  // "Digestief" starts with "digest", so a newsletter word has to match as a whole word and not as
  // a prefix.
  EXPECT_FALSE(isNewsletter({}, "Digestief na het eten"));
  EXPECT_EQ(confidenceTone(80), "high");
  // The score is not rounded before it is compared: 79.5 stays below the limit of 80.
  EXPECT_EQ(confidenceTone(79.5), "mid");
  EXPECT_EQ(confidenceTone(49), "low");
}

// ISO weeks belong to the year of their Thursday, so dates around New Year can fall in a week of
// the neighbouring year. Sunday 3 January 2021 is still in week 53 of 2020, while Monday 30
// December 2024 is already in week 1 of 2025. Text that is no time gives nullopt.
TEST(ReadingView, IsoWeeksOfTheLocalDate) {
  // Europe/Amsterdam in the tests: 31 Dec 2026 23:30 UTC is already 1 Jan 2027 locally.
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"2026-12-15T10:00:00Z", 51}, {"2021-01-03T12:00:00Z", 53}, {"2024-12-30T12:00:00Z", 1},
      {"2026-12-31T23:30:00Z", 53}, {"2027-01-04T08:00:00Z", 1},  {"geen tijd", std::nullopt},
  };
  for (const auto& [time, week] : cases) EXPECT_EQ(isoWeek(time), week) << time;
}

TEST(ReadingView, StackKeepsOneMessageOpen) {
  // The set holds the indexes of open messages in ascending order, and the last argument matters
  // for Collapse only. Next opens the first closed message and Previous the last closed one, so
  // {4} becomes {0, 4} or {3, 4}. Collapsing the only open message, 2 of 5, opens the last one,
  // index 4, so the set is not left empty. With one message there is nothing more to open.
  EXPECT_EQ(stepExpanded(5, {4}, StackStep::Next, -1), (std::vector<int>{0, 4}));
  EXPECT_EQ(stepExpanded(5, {0, 4}, StackStep::Next, -1), (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(stepExpanded(5, {4}, StackStep::Previous, -1), (std::vector<int>{3, 4}));
  EXPECT_EQ(stepExpanded(5, {2}, StackStep::Collapse, 2), (std::vector<int>{4}));
  EXPECT_EQ(stepExpanded(1, {0}, StackStep::Next, -1), (std::vector<int>{0}));
}

TEST(InlineImages, InlineLookingNames) {
  struct Case {
    std::string name, type;
    std::int64_t size;
    bool isInline, looking;
  };
  // Names that mail programs generate count at any size shown here, even 900000 bytes and even
  // with type octet-stream for "Outlook-abc12". "Outlook-logo.png" lacks such a generated part and
  // is judged as an ordinary name. For other images the name weighs with the size: factuur and
  // signature_bas are both 20000 bytes, yet only the signature looks inline. An empty name or a
  // PDF is refused however small it is.
  const std::vector<Case> cases = {
      {"foto.jpg", "image/jpeg", 90000, true, true},  // marked inline
      {"image001.png", "image/png", 200000, false, true},
      {"inline_image2.gif", "image/gif", 900000, false, true},
      {"ATT00012.jpg", "image/jpeg", 90000, false, true},
      {"Outlook-abc12", "application/octet-stream", 900000, false, true},
      {"Outlook-logo.png", "image/png", 60000, false, false},
      {"logo.png", "image/png", 4000, false, true},  // small, no real file name
      {"IMG_2041.JPG", "image/jpeg", 30000, false, false},
      {"factuur-2026-12.png", "image/png", 20000, false, false},
      {"signature_bas.png", "image/png", 20000, false, true},
      {"vakantie.jpg", "image/jpeg", 60000, false, false},  // larger than a layout image
      {"rapport.pdf", "application/pdf", 1000, false, false},
      {"", "image/png", 100, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(inlineLooking(c.name, c.type, c.size, c.isInline), c.looking) << c.name;
}

TEST(ReadingView, TimeLabelsCarryTheWeekOfTheLocalDate) {
  const auto at = [](const char* iso) { return tarvel::time::parseIso(iso).value(); };
  const std::int64_t now = at("2026-12-15T12:00:00Z");
  // The form depends on the distance in local days: the time alone for today, "gist" for
  // yesterday, a weekday within the past days, and a date with its year for older mail. Amsterdam
  // is one hour ahead of UTC in December, so 22:30 and 23:30 UTC on the same Sunday become "zo" in
  // week 50 and "gist" in week 51.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2026-12-15T09:30:00Z", "10:30 · week 51"},
      // Sunday 23:30 UTC is Monday in Amsterdam: the next week.
      {"2026-12-13T23:30:00Z", "gist · 00:30 · week 51"},
      {"2026-12-13T22:30:00Z", "zo · 23:30 · week 50"},
      {"2021-01-03T12:00:00Z", "3 jan 21 · week 53"},
  };
  for (const auto& [time, label] : cases) EXPECT_EQ(timeLabel(at(time.c_str()), now), label) << time;
}

TEST(ReadingView, LatestInboundIsTheLastMessageNotSentByMe) {
  // Takes flags in the form sentByMe returns and gives an index into them. Here 2 is the last
  // false. When there is no inbound message, or no message at all, the result is nullopt and must
  // be checked before it is used as an index.
  EXPECT_EQ(latestInbound({false, true, false, true}), 2);
  EXPECT_EQ(latestInbound({false}), 0);
  EXPECT_EQ(latestInbound({true, true}), std::nullopt);
  EXPECT_EQ(latestInbound({}), std::nullopt);
}

TEST(ReadingView, UnsubscribeClaimsOnlyWhatTheServiceReports) {
  using O = UnsubscribeOutcome;
  // Going down, each row clears one more flag from the right, so the first missing flag decides
  // the outcome and only a report with all four set counts as sent.
  const std::vector<std::pair<UnsubscribeReport, O>> cases = {
      {{true, true, true, true}, O::Sent},
      {{true, true, true, false}, O::Refused},
      {{true, true, false, false}, O::NotSent},  // moved to spam, nothing sent
      {{true, false, false, false}, O::Failed},
      {{false, false, false, false}, O::Failed},  // the call itself failed
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(unsubscribeOutcome(cases[i].first), cases[i].second) << i;
}
