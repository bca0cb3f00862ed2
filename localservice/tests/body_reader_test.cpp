// Reading body fields: values that pass, and failures that name the field by its path.
#include <gtest/gtest.h>

#include <functional>

#include "body_reader.hpp"

namespace tarvel::ls::test {
namespace {

// Runs BodyReader over one shared JSON object, first with reads that succeed and then with reads
// that must throw ApiError. The object holds its odd values on purpose, such as a fraction, a
// number written as text and a list with one wrong element, and the cases depend on them. Readers
// for nested values come from object and objects, and they carry the path along, so an error deep
// inside names its place from the top, as in attachments[1].name.
const json kBody = json::parse(R"({
  "months": 12, "big": 18446744073709551615, "half": 1.5, "asText": "12", "negative": -3,
  "provider": "gmail", "flag": true, "none": null,
  "filters": {"from": "ann@example.nl", "size": "large"},
  "attachments": [{"name": "a.pdf"}, {"name": 7}], "to": ["a@b.nl", 3]
})");

TEST(BodyReader, ReadsValidFields) {
  BodyReader body(kBody);
  EXPECT_EQ(body.integer("months", 0, 36), 12);
  EXPECT_EQ(body.optionalInteger("negative", -10, 0), -3);
  // A null value and an absent field both count as not given. The required integer below treats
  // the same null as missing.
  EXPECT_EQ(body.optionalInteger("none", 0, 1), std::nullopt);
  EXPECT_EQ(body.optionalInteger("absent", 0, 1), std::nullopt);
  EXPECT_EQ(body.oneOf("provider", {"gmail", "outlook"}), "gmail");
  EXPECT_EQ(body.optionalBoolean("flag"), true);
  EXPECT_EQ(body.object("filters").text("from"), "ann@example.nl");
  // The second attachment has a number as its name, yet this passes: objects does not look inside
  // the elements, and the error comes when that name is read.
  EXPECT_EQ(body.objects("attachments", 10)[0].text("name"), "a.pdf");
  // An absent list reads as an empty one, not as an error.
  EXPECT_TRUE(body.texts("absent", 10).empty());
}

TEST(BodyReader, FailuresNameTheFieldByItsPath) {
  BodyReader body(kBody);
  struct Case {
    // Held as a function so that the read happens inside the try block below and not while the
    // table is built.
    std::function<void()> read;
    std::string field, message;
  };
  // The value 12 passed with a limit of 36 and fails here with 6. Nothing is converted to fit: 1.5
  // is not rounded, "12" is not read as a number, and the largest unsigned 64-bit value must not
  // wrap into range. For lists the limit applies to the number of elements, so two attachments
  // fail against 1.
  const std::vector<Case> cases = {
      {[&] { body.integer("months", 0, 6); }, "months",
       "Het veld ‘months’ moet een geheel getal van 0 tot en met 6 zijn."},
      {[&] { body.integer("big", 0, 36); }, "big",
       "Het veld ‘big’ moet een geheel getal van 0 tot en met 36 zijn."},
      {[&] { body.integer("half", 0, 36); }, "half",
       "Het veld ‘half’ moet een geheel getal van 0 tot en met 36 zijn."},
      {[&] { body.integer("asText", 0, 36); }, "asText",
       "Het veld ‘asText’ moet een geheel getal van 0 tot en met 36 zijn."},
      {[&] { body.integer("none", 0, 36); }, "none", "Het veld ‘none’ ontbreekt."},
      {[&] { body.oneOf("provider", {"outlook"}); }, "provider",
       "Het veld ‘provider’ moet een van deze waarden zijn: outlook."},
      {[&] { body.object("filters").oneOf("size", {"small", "medium"}); }, "filters.size",
       "Het veld ‘filters.size’ moet een van deze waarden zijn: small, medium."},
      {[&] { body.object("filters").text("subject"); }, "filters.subject",
       "Het veld ‘filters.subject’ ontbreekt."},
      {[&] { body.objects("attachments", 10)[1].text("name"); }, "attachments[1].name",
       "Het veld ‘attachments[1].name’ moet tekst zijn."},
      {[&] { body.objects("attachments", 1); }, "attachments",
       "Het veld ‘attachments’ mag hoogstens 1 onderdelen hebben."},
      {[&] { body.texts("to", 10); }, "to[1]", "Het veld ‘to[1]’ moet tekst zijn."},
      {[&] { body.object("months"); }, "months", "Het veld ‘months’ moet een object zijn."},
      {[&] { body.optionalBoolean("months"); }, "months",
       "Het veld ‘months’ moet true of false zijn."},
      // The caller's own text wins; the path is still given.
      {[&] { body.integer("months", 0, 6, "Kies een importperiode."); }, "months",
       "Kies een importperiode."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    try {
      c.read();
      // Reached when the read did not throw. It marks the failure and lets the remaining cases
      // run, where FAIL would end the test.
      ADD_FAILURE() << "no error";
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status(), 400);
      // The whole body is compared, so an extra key fails as well as a wrong one.
      EXPECT_EQ(e.body(), (json{{"error", c.message}, {"code", "INVALID_INPUT"}, {"field", c.field}}));
    }
  }
}

}  // namespace
}  // namespace tarvel::ls::test
