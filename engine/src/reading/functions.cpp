#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/reading/render.hpp"

namespace tarvel::bridge::detail {
namespace {

std::vector<std::string> strings(const Reader& args, std::string_view field) {
  std::vector<std::string> out;
  for (const auto& v : args.array(field)) out.push_back(v.get<std::string>());
  return out;
}

Json orNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

Shape attachmentShape() {
  return object({{"id", string()},
                 opt("filename", string()),
                 opt("mimeType", string()),
                 opt("contentId", string()),
                 opt("sizeBytes", number()),
                 opt("isInline", boolean()),
                 opt("inlineLooking", boolean())})
      .named("InlineCandidate");
}

std::vector<reading::InlineAttachment> attachments(const Reader& args) {
  std::vector<reading::InlineAttachment> out;
  const auto& list = args.array("attachments");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Reader a = args.element("attachments", list, i);
    out.push_back({a.string("id"), a.optString("filename").value_or(""),
                   a.optString("mimeType").value_or(""), a.optString("contentId").value_or(""),
                   a.has("sizeBytes") ? static_cast<std::int64_t>(a.number("sizeBytes")) : 0,
                   a.optBoolean("isInline").value_or(false),
                   a.optBoolean("inlineLooking").value_or(false)});
  }
  return out;
}

reading::Viewport viewport(const std::string& name) {
  if (name == "compact") return reading::Viewport::Compact;
  if (name == "forward") return reading::Viewport::Forward;
  if (name == "thread") return reading::Viewport::Thread;
  return reading::Viewport::Reading;
}

}  // namespace

void registerReadingFunctions(Registry& r) {
  r.add("reading.trackerReport",
        {"trackers counted in a message's HTML and text (pixel tags, tracking links, known "
         "services) and the services found; removes nothing",
         object({{"bodyHtml", string()}, {"bodyText", string()}}),
         object({{"count", integer()}, {"domains", array(string())}})},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          auto report = reading::trackerReport(args.string("bodyHtml"), args.string("bodyText"));
          return Json{{"count", report.count}, {"domains", report.domains}};
        });
  r.add("reading.stripPixelTags",
        {"the HTML without its pixel-sized <img> tags (width or height 1, or a 1px style)",
         object({{"html", string()}}), string()},
        [](const Json& json) -> Result<Json> {
          return Json(reading::stripPixelTags(Reader(json).string("html")));
        });
  r.add("reading.trackingUrls",
        {"for each address: does it lie on a tracking host or path",
         object({{"urls", array(string())}}), array(boolean())},
        [](const Json& json) -> Result<Json> {
          Json out = Json::array();
          for (const auto& u : strings(Reader(json), "urls")) out.push_back(reading::isTrackingUrl(u));
          return out;
        });
  r.add("reading.links",
        {"each link's address as it may be opened (http/https kept, \"//\" and \"www.\" completed, "
         "relative ones resolved against `base`); null for empty, \"#\", dangerous schemes or "
         "unresolvable ones",
         object({{"hrefs", array(string())}, opt("base", string())}), array(string().orNull())},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          const auto base = args.optString("base");
          Json out = Json::array();
          for (const auto& h : strings(args, "hrefs")) out.push_back(orNull(reading::normaliseHref(h, base)));
          return out;
        });
  r.add("reading.dangerousSchemes",
        {"for each address: does it use javascript:, data:, vbscript:, cid: or mid: (read as a "
         "browser reads it)",
         object({{"hrefs", array(string())}}), array(boolean())},
        [](const Json& json) -> Result<Json> {
          Json out = Json::array();
          for (const auto& h : strings(Reader(json), "hrefs")) out.push_back(reading::hasDangerousScheme(h));
          return out;
        });
  r.add("reading.baseUrl",
        {"the base address of a mail: the first base element's href found in the document "
         "(`documentHref`) when given, else the first <base href> in the raw text; only "
         "absolute http(s) addresses",
         object({{"html", string()}, opt("documentHref", string())}), string().orNull()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          if (auto href = args.optString("documentHref")) return orNull(reading::acceptBase(*href));
          return orNull(reading::baseFromText(args.string("html")));
        });
  r.add("reading.inlinePlan",
        {"whether to resolve inline images, whether to ask the provider once for the message's "
         "content again, and whether the HTML refers to exactly one content id",
         object({{"html", string()}, {"attachmentCount", integer()}, {"expectInline", boolean()}}),
         object({{"resolve", boolean()}, {"refetch", boolean()}, {"singleContentId", boolean()}})},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          auto plan = reading::inlinePlan(args.string("html"),
                                          static_cast<std::size_t>(std::max<std::int64_t>(0, args.integer("attachmentCount"))),
                                          args.boolean("expectInline"));
          return Json{{"resolve", plan.resolve}, {"refetch", plan.refetch},
                      {"singleContentId", plan.singleContentId}};
        });
  r.add("reading.matchInlineImages",
        {"for each cid: target in document order, the id of the attachment that shows it (by "
         "content id, by name, then the one likely image); each attachment serves one target",
         object({{"targets", array(string())},
                 {"attachments", array(attachmentShape())},
                 {"singleContentId", boolean()}}),
         array(string().orNull())},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          Json out = Json::array();
          for (const auto& m : reading::matchInlineImages(strings(args, "targets"), attachments(args),
                                                          args.boolean("singleContentId")))
            out.push_back(orNull(m));
          return out;
        });
  r.add("reading.orphanImage",
        {"for a mail without a real image: the largest image attachment that is not "
         "inline-looking and is marked inline or at least 30000 bytes",
         object({{"attachments", array(attachmentShape())}}), string().orNull()},
        [](const Json& json) -> Result<Json> {
          return orNull(reading::orphanImage(attachments(Reader(json))));
        });
  r.add("reading.frameHeight",
        {"the message frame's height: the measured content + 8 within the viewport's bounds; a "
         "change of 8 px or less keeps `current`",
         object({{"viewport", listed({"reading", "thread", "compact", "forward"})},
                 {"windowHeight", integer()},
                 {"measured", integer()},
                 opt("current", integer())}),
         integer()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          std::optional<int> current;
          if (args.has("current")) current = static_cast<int>(args.integer("current"));
          return Json(reading::frameHeight(viewport(args.string("viewport")),
                                           static_cast<int>(args.integer("windowHeight")),
                                           static_cast<int>(args.integer("measured")), current));
        });
}

}  // namespace tarvel::bridge::detail
