/*
 * Checks how the engine reads mail attachments: inflating, ZIP listing and extraction, Office and
 * presentation files, e-mail and calendar files, charsets, and the kind, viewer and texts chosen
 * for an attachment. Many cases go through the engine registry as JSON, where a refusal comes back
 * as an error object with a code and a message; the inflaters, extractEntry and the text decoders
 * are called directly. Archives are built in memory: deflateRaw packs the data, and zipFile adds
 * the headers and can write false values into the directory. Tables of rows carry a label or input
 * that is printed when a row fails.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/files/charset.hpp"
#include "tarvel/files/ics.hpp"
#include "tarvel/files/inflate.hpp"
#include "tarvel/files/mime.hpp"
#include "tarvel/files/mime_text.hpp"
#include "tarvel/files/pptx.hpp"
#include "tarvel/files/zip.hpp"

namespace tarvel::files {
namespace {

using nlohmann::json;

// The view is built from the string's own pointer and length, so the string has to outlive it. The
// cast is needed because std::string holds char while the engine takes unsigned bytes.
ByteView view(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Runs a method that takes raw bytes, with an empty object as its JSON arguments. A reply that is
// not JSON throws in parse and fails the test; a refusal by the engine is a normal value with an
// "error" key.
json callBytes(const char* name, const std::string& bytes) {
  return json::parse(bridge::engineRegistry().callBytes(name, view(bytes), "{}"));
}

// Counterpart of callBytes for methods that take no file: the arguments are dumped to JSON text,
// so they cross the registry in the form its callers use.
json call(const char* name, const json& args) {
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

// Packs in one call to deflate, which works because the output buffer is sized for the worst case
// beforehand. Level 0 writes stored blocks, which the inflate tests use to reach that block type.
std::string deflateRaw(const std::string& data, int level = 9) {
  z_stream zs{};
  // Negative window bits give a raw deflate stream without the zlib header and checksum, which is
  // the form a ZIP entry holds.
  deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound depends on the level and window chosen above, so it has to follow deflateInit2.
  std::string out(deflateBound(&zs, data.size()), '\0');
  // zlib declares its input pointer without const by default; deflate only reads from it.
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  // Drops the unused tail of the worst-case buffer; without this, entries would carry trailing
  // zero bytes.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Low byte first, as ZIP stores its numbers: 10001 is 0x2711 and becomes 0x11 0x27. Bits above the
// lowest sixteen are dropped.
void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so the four bytes are little-endian too: 9999 becomes 0x0F 0x27 0x00
// 0x00.
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// One entry of a test archive. The two lies go into the central directory alone; the local header
// keeps the true size, and the data stays where it was written. That lets a test set the directory
// against the file itself.
struct FixtureEntry {
  std::string name;
  std::string data;
  unsigned method = 8;  // 0 stored, 8 deflated, anything else written as it is
  unsigned flags = 0;
  // A negative value means the true one is written. Zero cannot have that role, since a packed
  // size of 0 is itself one of the lies tested.
  std::int64_t lieAboutCompressedSize = -1;
  std::int64_t lieAboutOffset = -1;
};

// Lies for the end record, negative again meaning the truth. The offset is 64 bits wide so that
// 0xFFFFFFFF, the ZIP64 sentinel, stays a positive number here.
struct FixtureOptions {
  std::string comment;
  std::int64_t lieAboutDirectoryOffset = -1;
  std::int64_t lieAboutCount = -1;
};

// A ZIP file written the way archivers write one, with a place for each lie a test needs.
std::string zipFile(const std::vector<FixtureEntry>& entries, const FixtureOptions& o = {}) {
  // Local headers and data go straight into the file, while the directory grows beside it and is
  // appended after the last entry.
  std::string file;
  std::string directory;
  for (const auto& e : entries) {
    // Method 8 is the one method that packs. With another number the data is written as it is, so
    // an entry can claim method 12 without holding a real stream of that kind.
    const std::string stored = e.method == 8 ? deflateRaw(e.data) : e.data;
    // ZIP defines the checksum over the unpacked data, so it is taken from the data and not from
    // the stored bytes.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    // Has to be read before the header is appended, because the directory must point at the first
    // byte of the local header.
    const auto offset = static_cast<std::uint32_t>(file.size());
    file += "PK\x03\x04";
    put16(file, 20);
    put16(file, e.flags);
    put16(file, e.method);
    // Time and date, two bytes each, are left zero, which keeps the archives the same on each run.
    put32(file, 0);
    put32(file, crc);
    put32(file, static_cast<std::uint32_t>(stored.size()));
    put32(file, static_cast<std::uint32_t>(e.data.size()));
    put16(file, static_cast<unsigned>(e.name.size()));
    put16(file, 0);
    file += e.name + stored;

    directory += "PK\x01\x02";
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, e.flags);
    put16(directory, e.method);
    put32(directory, 0);
    put32(directory, crc);
    // The local header above already holds the true size, so a lie here makes the two disagree.
    put32(directory, e.lieAboutCompressedSize >= 0
                         ? static_cast<std::uint32_t>(e.lieAboutCompressedSize)
                         : static_cast<std::uint32_t>(stored.size()));
    put32(directory, static_cast<std::uint32_t>(e.data.size()));
    put16(directory, static_cast<unsigned>(e.name.size()));
    put16(directory, 0);
    // From here: no entry comment, first disk, and no internal or external attributes. A folder is
    // thus marked by nothing but the slash at the end of its name.
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, e.lieAboutOffset >= 0 ? static_cast<std::uint32_t>(e.lieAboutOffset) : offset);
    directory += e.name;
  }
  // Taken before the directory is appended, as the end record must give the position where it
  // starts.
  const auto directoryOffset = static_cast<std::uint32_t>(file.size());
  file += directory;
  file += "PK\x05\x06";
  put16(file, 0);
  put16(file, 0);
  const auto count = o.lieAboutCount >= 0 ? static_cast<unsigned>(o.lieAboutCount)
                                          : static_cast<unsigned>(entries.size());
  // Written twice: the entries on this disk and the entries in total, which are equal for an
  // archive in one piece. The field has 16 bits, so a false count has to stay below 65536.
  put16(file, count);
  put16(file, count);
  put32(file, static_cast<std::uint32_t>(directory.size()));
  put32(file, o.lieAboutDirectoryOffset >= 0 ? static_cast<std::uint32_t>(o.lieAboutDirectoryOffset)
                                             : directoryOffset);
  // The end record is 22 bytes long without a comment, which the tests rely on when they cut it
  // off.
  put16(file, static_cast<unsigned>(o.comment.size()));
  return file + o.comment;
}

// Wraps each string in a paragraph and run of its own. The strings are inserted as raw XML without
// escaping, so a test can pass entities, empty elements or several tags in one run.
std::string slideXml(const std::vector<std::string>& runs) {
  std::string xml = R"(<?xml version="1.0"?><p:sld xmlns:a="a" xmlns:p="p"><p:cSld><p:spTree>)";
  for (const auto& r : runs) xml += "<a:p><a:r><a:rPr lang=\"nl-NL\"/>" + r + "</a:r></a:p>";
  return xml + "</p:spTree></p:cSld></p:sld>";
}

// ---------------------------------------------------------------------------------------------
// Inflating

TEST(FilesInflate, OwnInflaterAgreesWithZlib) {
  // Repetitive text with changing numbers, which gives the packer both matches and literals to
  // work with.
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += "Regel " + std::to_string(i * 7919 % 1000) + " van de mail\n";
  std::string noise;
  // A generator with a fixed seed, so the noise is the same on each run. The unsigned product
  // wraps around by definition, and the top eight bits become the byte. 70000 bytes are more than
  // the 65535 a stored block can hold, so level 0 has to write several blocks.
  std::uint32_t x = 12345;
  for (int i = 0; i < 70000; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  const std::string deflated = deflateRaw(text);
  // The handmade streams read bit by bit from the low end. 0x07 sets the final bit and block type
  // 3, which deflate reserves. 0x03 0x02 0x00 is a final block with fixed codes whose first symbol
  // is 257, a match of length 3 at distance 1 while nothing has been written yet. The last row
  // gives length 5 with a complement of 0, where 0xFFFA belongs. The explicit lengths keep the
  // zero bytes, at which a plain literal would end.
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"empty input", ""},
      {"empty stream", deflateRaw("")},
      {"stored blocks", deflateRaw(noise, 0)},
      {"fixed codes", deflateRaw("abcabcabcabc", 1)},
      {"dynamic codes", deflated},
      {"incompressible", deflateRaw(noise)},
      {"cut off", deflated.substr(0, deflated.size() / 2)},
      {"block type 3", std::string("\x07\x00", 2)},
      {"distance before the start", std::string("\x03\x02\x00", 3)},
      {"stored length check broken", std::string("\x01\x05\x00\x00\x00hello", 10)},
  };
  for (const auto& [what, data] : rows) {
    // One mebibyte is far above what these rows unpack to, so the limit plays no part in the
    // comparison.
    const auto own = detail::inflateRawOwn(view(data), 1 << 20);
    const auto zlib = detail::inflateRawZlib(view(data), 1 << 20);
    // Stops the test on a mismatch, because the branches below read the value or the error of both
    // results.
    ASSERT_EQ(own.ok(), zlib.ok()) << what;
    if (own.ok()) {
      EXPECT_EQ(own.value(), zlib.value()) << what;
    } else {
      // Compares the whole error and not just its code, so the two inflaters stay interchangeable
      // for a caller.
      EXPECT_EQ(own.error(), zlib.error()) << what;
      EXPECT_EQ(own.error().code, kCorrupt) << what;
    }
  }
  // Agreement alone would also hold if both were wrong in the same way, so one result is compared
  // with the original text.
  EXPECT_EQ(detail::inflateRawOwn(view(deflated), 1 << 20).value(), text);
}

// Eight mebibytes of zeros pack into less than 20000 bytes, so the packed size tells little about
// the result. With a limit of one mebibyte both inflaters give kTooLarge. With a limit of exactly
// the unpacked size they succeed, so the limit itself is still allowed.
TEST(FilesInflate, StopsAtTheLimitWhateverTheSizeSays) {
  const std::string bomb = deflateRaw(std::string(8u << 20, '\0'));
  ASSERT_LT(bomb.size(), 20000u);
  for (auto* inflate : {&detail::inflateRawOwn, &detail::inflateRawZlib}) {
    const auto out = inflate(view(bomb), 1 << 20);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().code, kTooLarge);
    EXPECT_EQ(inflate(view(bomb), 8u << 20).value().size(), 8u << 20);
  }
}

// ---------------------------------------------------------------------------------------------
// ZIP

TEST(FilesZip, ListsEntriesWithTheirSizesAndNames) {
  // The third name has byte 0xE9 and no UTF-8 flag, so it has to be read as Windows-1252; the
  // fourth sets flag 0x0800 and is taken as UTF-8. The archive comment puts 20 bytes behind the
  // end record, so a reader must search backwards instead of looking just at the last 22 bytes.
  const std::string zip =
      zipFile({{"docs/", "", 0},
               {"docs/offerte.txt", std::string(5000, 'a'), 8},
               {std::string("caf\xE9.txt"), "koffie", 0},               // Windows-1252
               {"\xE4\xB8\x96\xE7\x95\x8C.txt", "wereld", 0, 0x0800}},  // UTF-8 flag
              {.comment = "twintig tekens lang."});
  const json listing = callBytes("files.zipListing", zip);
  ASSERT_FALSE(listing.contains("error")) << listing;
  ASSERT_EQ(listing["entries"].size(), 4u);
  EXPECT_EQ(listing["entries"][0]["isDirectory"], true);
  EXPECT_EQ(listing["entries"][1]["size"], 5000);
  EXPECT_EQ(listing["entries"][1]["compressionMethod"], 8);
  EXPECT_LT(listing["entries"][1]["compressedSize"], 100);
  EXPECT_EQ(listing["entries"][2]["name"], "café.txt");
  EXPECT_EQ(listing["entries"][3]["name"], "世界.txt");
  // The folder adds 0 and the two stored words 6 bytes each, which makes 5012. Stored entries
  // count the same in the packed total below.
  EXPECT_EQ(listing["totalSize"], 5000 + 6 + 6);
  EXPECT_EQ(listing["totalCompressed"], listing["entries"][1]["compressedSize"].get<int>() + 6 + 6);
}

TEST(FilesZip, BrokenArchivesGiveCleanErrors) {
  const std::string good = zipFile({{"a.txt", "inhoud", 8}});
  // Removes exactly the end record, which is 22 bytes here because this archive has no comment.
  const std::string noEnd = good.substr(0, good.size() - 22);
  struct Row {
    const char* what;
    std::string file;
    const char* code;
    const char* message;
  };
  // The last row holds a single entry and claims 10001, so the refusal rests on the declared count
  // and not on entries found. A null message means that just the code is compared.
  const std::vector<Row> rows = {
      {"no end record", noEnd, "not_zip", "Niet een geldig ZIP-bestand (EOCD niet gevonden)."},
      {"empty file", "", "not_zip", "Niet een geldig ZIP-bestand (EOCD niet gevonden)."},
      {"directory past the end", zipFile({{"a.txt", "x", 0}}, {.lieAboutDirectoryOffset = 9999}),
       "broken_zip", "Beschadigd ZIP-bestand: de inhoudsopgave is onleesbaar."},
      {"ZIP64 sentinels", zipFile({{"a.txt", "x", 0}}, {.lieAboutDirectoryOffset = 0xFFFFFFFF}),
       "zip64", nullptr},
      {"too many entries", zipFile({{"a.txt", "x", 0}}, {.lieAboutCount = 10001}),
       "too_many_entries", nullptr},
  };
  for (const auto& r : rows) {
    const json out = callBytes("files.zipListing", r.file);
    ASSERT_TRUE(out.contains("error")) << r.what;
    EXPECT_EQ(out["error"]["code"], r.code) << r.what;
    if (r.message) {
      EXPECT_EQ(out["error"]["message"], r.message) << r.what;
    }
  }
}

// Reading the directory succeeds although three of the entries cannot be extracted; each fault
// appears when its entry is asked for. The packed size of far.txt runs past the end of the file.
// The offset of moved.txt is 3, inside the first local header, where no header signature starts.
TEST(FilesZip, ExtractingRefusesWhatTheDirectoryLiesAbout) {
  const std::string file = zipFile({{"ok.txt", "goed", 8},
                                    {"m12.bin", "bzip2", 12},
                                    {"far.txt", "x", 0, 0, 1 << 20},
                                    {"moved.txt", "x", 0, 0, -1, 3}});
  const auto archive = readZip(view(file));
  ASSERT_TRUE(archive.ok());
  // Refers into the archive object, so the archive has to stay alive while entries are extracted.
  const auto& e = archive.value().entries;
  // One budget is passed to successive calls, and extracting lowers it by the unpacked size: 1000
  // minus the 4 bytes of "goed" leaves 996. This is how a total over several entries can be
  // limited.
  std::size_t budget = 1000;
  EXPECT_EQ(extractEntry(view(file), e[0], budget).value(), "goed");
  EXPECT_EQ(budget, 996u);
  EXPECT_EQ(extractEntry(view(file), e[1], budget).error(),
            (Error{"unsupported_method", "Niet-ondersteunde compressie (methode 12)"}));
  EXPECT_EQ(extractEntry(view(file), e[2], budget).error().code, "broken_zip");
  EXPECT_EQ(extractEntry(view(file), e[3], budget).error(),
            (Error{"bad_local_header", "Bad local file header"}));
}

TEST(FilesZip, OfficeFilesAreCheckedBeforeTheirLibraryUnpacksThem) {
  const std::string sheet = "<row><c><v>1</v></c></row>";
  // Row numbers and cell values vary, so this sheet packs like real data and stays below the
  // density limit that the bombs break.
  std::string realistic;
  for (int i = 0; i < 2000; ++i) realistic += "<row r=\"" + std::to_string(i) + "\"><c><v>" +
                                           std::to_string(i * 7919 % 10007) + "</v></c></row>";
  struct Row {
    const char* what;
    std::string file;
    const char* code;  // nullptr: accepted
  };
  // The 80 MB of spaces break both the size and the density limit and are reported as too large,
  // so size takes precedence. The 4 MB entry stays under the size limit and fails on density
  // alone. The entry in styles.xml claims 0 packed bytes for 26 unpacked ones, and that must count
  // as too dense as well.
  const std::vector<Row> rows = {
      {"a plain workbook", zipFile({{"xl/workbook.xml", "<workbook/>"},
                                    {"xl/worksheets/sheet1.xml", realistic}}),
       nullptr},
      {"a bomb: 80 MB of spaces", zipFile({{"xl/worksheets/sheet1.xml", std::string(80u << 20, ' ')}}),
       "too_large"},
      {"small, but a thousand times packed", zipFile({{"word/document.xml", std::string(4u << 20, '0')}}),
       "packed_too_densely"},
      {"a directory that claims more than it stores",
       zipFile({{"xl/styles.xml", sheet, 0, 0, 0}}), "packed_too_densely"},
      {"not a ZIP at all", "Dit is geen werkboek", "not_zip"},
  };
  for (const auto& r : rows) {
    const json out = callBytes("files.checkOfficeZip", r.file);
    if (!r.code) {
      EXPECT_FALSE(out.contains("error")) << r.what << ": " << out.dump();
      continue;
    }
    EXPECT_EQ(out["error"]["code"], r.code) << r.what;
  }
  // Rows 1 and 2 are picked by position, so a row inserted above them shifts what these two checks
  // read.
  EXPECT_EQ(callBytes("files.checkOfficeZip", rows[1].file)["error"]["message"],
            "Uitgepakt wordt dit bestand groter dan 64 MB; het wordt daarom niet geopend. "
            "Download het bestand om het lokaal te bekijken.");
  EXPECT_EQ(callBytes("files.checkOfficeZip", rows[2].file)["error"]["message"],
            "Dit bestand is verdacht sterk ingepakt (meer dan 100 keer); het wordt daarom niet "
            "geopend. Download het bestand om het lokaal te bekijken.");
}

// ---------------------------------------------------------------------------------------------
// Presentations

TEST(FilesPptx, SlideTextsInSlideOrderWithEntitiesDecoded) {
  // The archive order is 10, 2, 1, and sorting by name would put slide10 before slide2; the
  // expected order follows the number. The path of the first slide differs in case and still
  // counts, while the relations file and the notes page do not. Blank and empty text elements
  // vanish, and a:tab must not be taken for a:t.
  const std::string pptx = zipFile({
      {"[Content_Types].xml", "<Types/>"},
      {"ppt/slides/slide10.xml", slideXml({"<a:t>Tiende</a:t>"})},
      {"ppt/slides/slide2.xml",
       slideXml({"<a:t>Prijs &lt; &#8364;5 &amp;amp; &#x263A;</a:t>", "<a:t>   </a:t>",
                 "<a:tab/><a:t xml:space=\"preserve\">  Tweede regel </a:t>", "<a:t/>"})},
      {"PPT/Slides/Slide1.XML", slideXml({"<a:t>Eerste</a:t>", "<a:t>Titel &quot;x&apos;</a:t>"})},
      {"ppt/slides/_rels/slide1.xml.rels", "<a:t>geen dia</a:t>"},
      {"ppt/notesSlides/notesSlide1.xml", slideXml({"<a:t>notities</a:t>"})},
  });
  // Texts come back trimmed, one list per slide. The JSON library turns a braced list into an
  // object when each member is a pair starting with a string; the last slide, with its single
  // text, keeps this one an array.
  EXPECT_EQ(
      callBytes("files.slideTexts", pptx),
      (json{{"slides",
             {{"Eerste", "Titel \"x'"}, {"Prijs < €5 &amp; ☺", "Tweede regel"}, {"Tiende"}}}}));
}

TEST(FilesPptx, RefusesDecksWithoutSlidesAndBombs) {
  EXPECT_EQ(
      callBytes("files.slideTexts", zipFile({{"ppt/presentation.xml", "<p/>"}}))["error"],
      (json{{"code", "no_slides"}, {"message", "Geen slides gevonden in dit PPTX-bestand."}}));
  // Two slides of 40 MB each: the budget covers the deck, not each slide.
  const std::string big = slideXml({"<a:t>" + std::string(40u << 20, 'x') + "</a:t>"});
  // Each slide alone would fit under 64 MB, but together they need 80 MB. They are also packed
  // very densely, yet the answer is about size.
  const json out =
      callBytes("files.slideTexts",
                zipFile({{"ppt/slides/slide1.xml", big}, {"ppt/slides/slide2.xml", big}}));
  EXPECT_EQ(out["error"]["code"], "too_large");
  EXPECT_EQ(out["error"]["message"],
            "Uitgepakt wordt dit groter dan 64 MB. Download het bestand om het lokaal uit te "
            "pakken.");
}

// Decoding makes a single pass, so the ampersand that comes out of &amp; does not start a new
// entity. References to code point 0, to a surrogate or beyond 0x10FFFF stay as written, as do
// names XML does not define, such as &nbsp;, and a bare ampersand.
TEST(FilesPptx, XmlEntities) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"a &lt;b&gt; &quot;c&quot; &apos;d&apos;", "a <b> \"c\" 'd'"},
      {"&#65;&#x42;&#X43;", "ABC"},
      {"&amp;lt; stays one level", "&lt; stays one level"},
      {"&#0; &#xD800; &#x110000; &nbsp; &", "&#0; &#xD800; &#x110000; &nbsp; &"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(decodeXmlEntities(in), out) << in;
}

// ---------------------------------------------------------------------------------------------
// E-mail files

TEST(FilesMime, NestedMultipartsGiveBodiesAndAttachments) {
  // A multipart/alternative with the two bodies sits inside a multipart/mixed with two
  // attachments. The outer boundary contains a space and therefore needs its quotes. The subject
  // is folded over two encoded words with different charsets, and one file name is an encoded word
  // while the other uses the filename* form with a charset and percent escapes.
  const std::string eml =
      "From: =?ISO-8859-1?Q?Ren=E9e?= <renee@example.nl>\r\n"
      "To: a@example.nl\r\n"
      "Subject: =?windows-1252?Q?Offerte_=80_500?=\r\n"
      " =?UTF-8?B?4pyU?=\r\n"
      "Date: Tue, 15 Dec 2026 09:30:00 +0100\r\n"
      "Content-Type: multipart/mixed; boundary=\"out er\"\r\n"
      "\r\n"
      "preamble\r\n"
      "--out er\r\n"
      "Content-Type: multipart/alternative; boundary=inner\r\n"
      "\r\n"
      "--inner\r\n"
      "Content-Type: text/plain; charset=iso-8859-15\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n"
      "\r\n"
      "Prijs: =A4 10, lange regel die=\r\n"
      " doorloopt\r\n"
      "--inner\r\n"
      "Content-Type: text/html; charset=utf-8\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "\r\n"
      "PHA+SGFsbG8gw6lsw6lnYW50PC9wPg==\r\n"
      "--inner--\r\n"
      "--out er\r\n"
      "Content-Type: application/pdf; name=\"=?UTF-8?Q?factuur_m=C3=A4rz.pdf?=\"\r\n"
      "Content-Disposition: attachment\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "\r\n"
      "JVBERi0xLjQK\r\n"
      "--out er\r\n"
      "Content-Type: text/plain\r\n"
      "Content-Disposition: attachment; filename*=iso-8859-1''na%EFef.txt\r\n"
      "\r\n"
      "tekst als bijlage\r\n"
      "--out er--\r\n";
  // The white space between the two encoded words of the subject is gone, and a missing Cc gives
  // an empty string. The text body lacks a line break at its end because the break before a
  // delimiter belongs to the delimiter. The text/plain part marked as attachment is listed and
  // does not replace the body. Sizes are those of the part as it stands in the mail: 12 base64
  // characters and 17 letters.
  EXPECT_EQ(
      callBytes("files.readEml", eml),
      (json{{"subject", "Offerte € 500✔"},
            {"from", "Renée <renee@example.nl>"},
            {"to", "a@example.nl"},
            {"cc", ""},
            {"date", "Tue, 15 Dec 2026 09:30:00 +0100"},
            {"text", "Prijs: € 10, lange regel die doorloopt"},
            {"html", "<p>Hallo élégant</p>"},
            {"attachments",
             {{{"filename", "factuur märz.pdf"}, {"mimeType", "application/pdf"}, {"size", 12}},
              {{"filename", "naïef.txt"}, {"mimeType", "text/plain"}, {"size", 17}}}}}));
}

TEST(FilesMime, BrokenStructureStillShowsTheText) {
  struct Row {
    const char* what;
    std::string eml;
    std::string text;
  };
  // These mails use bare line feeds, so that form of line end must work too. Without a usable
  // boundary the whole body becomes the text, and a part that is never closed runs to the end of
  // the file, including its last line break. A body that fails to decode is shown undecoded.
  const std::vector<Row> rows = {
      {"boundary never used", "Content-Type: multipart/mixed; boundary=xyz\n\nplain words\n",
       "plain words\n"},
      {"no boundary parameter", "Content-Type: multipart/mixed\n\nbody\n", "body\n"},
      {"no closing delimiter",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nlast part\n",
       "last part\n"},
      {"no header at all", "just text, no empty line", "just text, no empty line"},
      {"broken base64 keeps the raw text", "Content-Transfer-Encoding: base64\n\nnot*base64",
       "not*base64"},
      {"Windows-1252 body", "Content-Type: text/plain; charset=windows-1252\n\n\x93quote\x94 \x80",
       "“quote” €"},
      {"undeclared 8-bit bytes", "Subject: x\n\nbad \xFF byte", "bad \xEF\xBF\xBD byte"},
  };
  for (const auto& r : rows) {
    const json out = callBytes("files.readEml", r.eml);
    ASSERT_FALSE(out.contains("error")) << r.what << out;
    // The default stands in for a missing text, so such a row fails with a readable difference
    // instead of an exception.
    EXPECT_EQ(out.value("text", "<none>"), r.text) << r.what;
  }
}

TEST(FilesMime, HostileFilesAreRefused) {
  // A file that opens with these eight bytes gets a code of its own, so a caller can tell it from
  // a damaged mail.
  const std::string ole =
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0');
  EXPECT_EQ(callBytes("files.readEml", ole)["error"]["code"], "outlook_msg");

  // Forty multiparts, each opened inside the one before and none of them closed. Every level has
  // its own boundary, b0 to b39, so the nesting is real.
  std::string deep;
  for (int i = 0; i < 40; ++i) {
    deep += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" +
            std::to_string(i) + "\n";
  }
  deep += "Content-Type: text/plain\n\nbottom\n";
  EXPECT_EQ(callBytes("files.readEml", deep)["error"]["code"], "too_deep");

  // The counterpart: one level with 1100 tiny parts, so the number of parts causes the refusal and
  // not the depth.
  std::string wide = "Content-Type: multipart/mixed; boundary=b\n\n";
  for (int i = 0; i < 1100; ++i) wide += "--b\n\nx\n";
  EXPECT_EQ(callBytes("files.readEml", wide)["error"]["code"], "too_many_parts");
}

TEST(FilesMime, EncodedWordsInSeveralCharsets) {
  // Charset and encoding letter are matched without regard to case, and a language suffix such as
  // *nl is ignored. White space disappears between two encoded words but stays next to plain text.
  // In the row with the split character the words hold 0xC3 and 0xA9, so their bytes must be
  // joined before the charset is applied. A bad escape or an unknown encoding leaves the word as
  // written.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"=?ISO-8859-1?Q?Caf=E9?=", "Café"},
      {"=?iso-8859-15?q?=A4uro?=", "€uro"},
      {"=?windows-1252?B?k2hpk4CU?=", "“hi“€”"},
      {"=?utf-8?b?w6k=?= =?utf-8?b?w6k=?=", "éé"},
      {"=?UTF-8?B?ww==?= =?UTF-8?B?qQ==?=", "é"},  // a character split over two words
      {"=?UTF-8*nl?Q?a_b?=", "a b"},
      {"a =?UTF-8?Q?x?= b", "a x b"},
      {"=?UTF-8?Q?bad=ZZ?=", "=?UTF-8?Q?bad=ZZ?="},
      {"=?UTF-8?X?x?=", "=?UTF-8?X?x?="},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(decodeHeaderValue(in), out) << in;
}

// Quoted-printable is lenient: =3D is decoded, a line ending in = is joined to the next for both
// kinds of line break, and an = without two hex digits stays. Base64 is strict: line breaks and
// missing padding are accepted, but data after the padding gives no result, nor does a single
// character, whose 6 bits cannot fill a byte.
TEST(FilesMime, TransferEncodings) {
  EXPECT_EQ(decodeQuotedPrintable("a=3Db=\r\nc = d=\n"), "a=bc = d");
  EXPECT_EQ(decodeQuotedPrintable("=XY stays"), "=XY stays");
  EXPECT_EQ(decodeBase64("aGVs\r\nbG8"), "hello");
  EXPECT_EQ(decodeBase64("aGVsbG8=x"), std::nullopt);
  EXPECT_EQ(decodeBase64("a"), std::nullopt);
}

TEST(FilesCharset, DeclaredCharsetsAreHonoured) {
  const std::string bytes = "\x80\xA4\xE9";
  EXPECT_EQ(toUtf8(bytes, "Windows-1252"), "€¤é");
  EXPECT_EQ(toUtf8(bytes, "ISO-8859-1"), "€¤é");  // as browsers read it
  // ISO-8859-15 has the euro sign at 0xA4, and its 0x80 remains a control character, written as
  // two bytes in UTF-8.
  EXPECT_EQ(toUtf8(bytes, "iso-8859-15"), "\xC2\x80€é");
  EXPECT_EQ(toUtf8(bytes, "utf-8"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // Overlong forms and surrogates are no UTF-8.
  std::string fiveReplacements;
  // One replacement for each bad byte: two for the overlong slash 0xC0 0xAF and three for the
  // surrogate 0xED 0xA0 0x80.
  for (int i = 0; i < 5; ++i) fiveReplacements += "\uFFFD";
  EXPECT_EQ(validUtf8("\xC0\xAF\xED\xA0\x80ok"), fiveReplacements + "ok");
}

// ---------------------------------------------------------------------------------------------
// Calendar files

TEST(FilesIcs, EventsAsDisplayTexts) {
  // The byte order mark must not hide the first line, and a SUMMARY outside an event is ignored.
  // The quoted CN contains a colon, so the value starts at the first colon outside quotes.
  // Unfolding removes the line break and one space; the second space stays as the gap between the
  // words. A line without a colon is skipped.
  const std::string ics =
      "\xEF\xBB\xBF"
      "BEGIN:VCALENDAR\r\nSUMMARY:not an event\r\n"
      "BEGIN:VEVENT\r\n"
      "SUMMARY:Overleg\\, kwartaal\\nronde\r\n"
      "DTSTART;VALUE=DATE:20261215\r\n"
      "DTEND:20261216T093000Z\r\n"
      "LOCATION:Kamer 3\\; Utrecht\r\n"
      "ORGANIZER;CN=\"Jansen: verkoop\":MAILTO:jan@example.nl\r\n"
      "ATTENDEE;CN=A:mailto:a@example.nl\r\n"
      "ATTENDEE:b@example.nl\r\n"
      "DESCRIPTION:Lange tekst die\r\n  doorloopt\\\\klaar\r\n"
      "RRULE:FREQ=WEEKLY;COUNT=3\r\n"
      "STATUS:CONFIRMED\r\n"
      "URL:https://example.nl/o\r\n"
      "no colon here\r\n"
      "END:VEVENT\r\n"
      "BEGIN:VEVENT\r\nDTSTART:20261215T143000\r\nDTEND:morgen\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nSUMMARY:never ended\r\n";
  const json out = callBytes("files.readCalendar", ics);
  // The third event has no END:VEVENT and is left out.
  ASSERT_EQ(out["events"].size(), 2u) << out;
  // Compares the whole object, so an extra or missing key fails as well. A date without a time
  // sets allDay, and a time ending in Z is shown as UTC without conversion.
  EXPECT_EQ(out["events"][0], (json{{"title", "Overleg, kwartaal\nronde"},
                                    {"start", "15-12-2026"},
                                    {"allDay", true},
                                    {"end", "16-12-2026 09:30 UTC"},
                                    {"location", "Kamer 3; Utrecht"},
                                    {"organizer", "jan@example.nl"},
                                    {"attendees", {"a@example.nl", "b@example.nl"}},
                                    {"description", "Lange tekst die doorloopt\\klaar"},
                                    {"rrule", "FREQ=WEEKLY;COUNT=3"},
                                    {"status", "CONFIRMED"},
                                    {"url", "https://example.nl/o"}}));
  // A time without a zone is shown without a suffix, an unreadable date is passed on as written,
  // and a missing title becomes an empty string.
  EXPECT_EQ(out["events"][1]["start"], "15-12-2026 14:30");
  EXPECT_EQ(out["events"][1]["allDay"], false);
  EXPECT_EQ(out["events"][1]["end"], "morgen");
  EXPECT_EQ(out["events"][1]["title"], "");
}

// ---------------------------------------------------------------------------------------------
// Kinds, viewers and texts

TEST(FilesKinds, KindOfEachAttachment) {
  // A telling MIME type wins over the name, so text/calendar beats invite.txt, and parameters
  // after the semicolon are ignored. An empty type or application/octet-stream tells nothing, and
  // then the name decides.
  const std::vector<std::tuple<const char*, const char*, const char*>> rows = {
      {"image/png", "x", "image"},
      {"", "tekening.SVG", "image"},
      {"application/octet-stream", "scan.pdf", "pdf"},
      {"audio/mpeg", "a", "audio"},
      {"", "film.mkv", "video"},
      {"text/calendar; method=REQUEST", "invite.txt", "calendar"},
      {"", "bericht.msg", "email"},
      {"application/x-zip-compressed", "a", "zip"},
      {"", "backup.tar.gz", "archive"},
      {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "d",
       "presentation"},
      {"text/html", "a", "html"},
      {"text/csv", "data.csv", "spreadsheet"},
      {"", "Makefile", "text"},
      {"application/json", "a", "text"},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "a", "word"},
      {"application/msword", "a", "oldWord"},
      {"application/octet-stream", "archief.bin", "other"},
  };
  for (const auto& [type, name, kind] : rows) {
    EXPECT_EQ(call("files.kind", {{"mimeType", type}, {"filename", name}}), kind) << name;
  }
}

TEST(FilesKinds, ViewerFollowsTheFirstRuleThatApplies) {
  // The order of the rules shows where two could apply: text/html is shown as html and not as
  // text, and export.csv becomes a spreadsheet although its type is text/plain. A null hint means
  // that the row does not check the hint.
  const std::vector<std::tuple<const char*, const char*, const char*, const char*>> rows = {
      {"image/svg+xml", "logo.svg", "image", nullptr},
      {"application/pdf", "a.pdf", "pdf", nullptr},
      {"application/ics", "a", "calendar", nullptr},
      {"application/octet-stream", "oud.msg", "email", nullptr},
      {"application/zip", "a.zip", "zip", nullptr},
      {"application/x-7z-compressed", "a.7z", "fallback",
       "Archieven van dit type (RAR / 7z / TAR / GZ) hebben geen ingebouwde voorbeeld. Download "
       "om uit te pakken."},
      {"application/vnd.ms-powerpoint", "oud.ppt", "fallback",
       "Presentatie: open in een nieuw tabblad om te bekijken met PowerPoint of download."},
      {"application/octet-stream", "deck.pptx", "presentation", nullptr},
      {"text/html", "a.html", "html", nullptr},
      {"text/csv", "data.csv", "spreadsheet", nullptr},  // a table, though its type is text
      {"text/plain", "export.csv", "spreadsheet", nullptr},
      {"text/tab-separated-values", "a.tsv", "text", nullptr},
      {"application/octet-stream", "notities.md", "text", nullptr},
      {"application/vnd.ms-excel", "a.xls", "spreadsheet", nullptr},
      {"application/octet-stream", "a.docx", "word", nullptr},
      {"application/msword", "a.doc", "fallback",
       "Oud Word-formaat (.doc): geen web-preview. Open in een nieuw tabblad (opent vaak in Word) "
       "of download."},
      {"application/octet-stream", "a.bin", "fallback",
       "Geen ingebouwde preview voor dit type. Open in een nieuw tabblad of download het bestand."},
  };
  for (const auto& [type, name, variant, hint] : rows) {
    const json out = call("files.viewerVariant", {{"mimeType", type}, {"filename", name}});
    EXPECT_EQ(out["variant"], variant) << name;
    if (hint) {
      EXPECT_EQ(out["hint"], hint) << name;
    }
  }
  EXPECT_EQ(call("files.viewerVariant",
                 {{"mimeType", "application/zip"}, {"filename", "a.zip"}})["failureHint"],
            "Kon dit ZIP-bestand niet uitlezen. Download het bestand om het lokaal uit te pakken.");
}

TEST(FilesKinds, EffectiveTypeSizesAndNotices) {
  const auto effective = [](const char* attachment, const char* response, const char* name) {
    return call("files.effectiveMimeType",
                {{"attachmentType", attachment}, {"responseType", response}, {"filename", name}});
  };
  // The attachment's own type comes first, then the type in the response, then the file extension,
  // and last application/octet-stream. An empty or generic type passes the choice on to the next
  // source.
  EXPECT_EQ(effective("image/png", "text/plain", "a.pdf"), "image/png");
  EXPECT_EQ(effective("application/octet-stream", "application/pdf", "a"), "application/pdf");
  EXPECT_EQ(effective("", "application/octet-stream", "FOTO.JPG"), "image/jpeg");
  EXPECT_EQ(effective("", "", "a.xyz"), "application/octet-stream");

  // Units step by 1024 and show one decimal: 1075 / 1024 is 1.0498 and gives 1.0, while 1076 /
  // 1024 is 1.0508 and gives 1.1. The unit is chosen before rounding, so 1048575 reads 1024.0 kB
  // and not 1.0 MB.
  const std::vector<std::pair<std::int64_t, const char*>> sizes = {
      {0, "0 B"},         {1023, "1023 B"},   {1024, "1.0 kB"},       {1075, "1.0 kB"},
      {1076, "1.1 kB"},   {12288, "12.0 kB"}, {1048575, "1024.0 kB"}, {1048576, "1.0 MB"},
      {5347738, "5.1 MB"}};
  for (const auto& [bytes, text] : sizes) {
    EXPECT_EQ(call("files.sizeText", {{"bytes", bytes}}), text) << bytes;
  }

  const auto notice = [](const char* action, int status) {
    return call("files.failureText", {{"action", action}, {"status", status}});
  };
  // The wording depends on the action as well as the status: 404 has a different text for opening
  // and for downloading. A status without its own text appears as a number in brackets.
  EXPECT_EQ(notice("open", 404), "Bijlage niet gevonden. Vernieuw de mail of probeer opnieuw.");
  EXPECT_EQ(notice("open", 503), "Outlook is even druk — probeer de bijlage zo opnieuw.");
  EXPECT_EQ(notice("open", 502), "Bijlage kon niet worden opgehaald bij je mailprovider.");
  EXPECT_EQ(notice("open", 500), "Bijlage openen mislukt (500).");
  EXPECT_EQ(notice("download", 404), "Bijlage niet gevonden.");
  EXPECT_EQ(notice("download", 403), "Download mislukt (403).");
}

TEST(FilesSheet, FragmentKeepsToItsLimits) {
  // More rows than the preview shows, each with one cell, except the second row, which has more
  // columns than fit. The angle brackets in its cells test the escaping.
  json rows = json::array();
  for (int r = 0; r < 1000; ++r) rows.push_back(json::array({"r" + std::to_string(r)}));
  json wide = json::array();
  for (int c = 0; c < 100; ++c) wide.push_back("<c" + std::to_string(c) + ">");
  rows[1] = wide;
  const std::string html = call("files.sheetFragment",
                                {{"name", "Omzet & <kosten>"}, {"rows", rows}, {"sheetCount", 3}});
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (auto at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<tr>"), 600u);
  // The one-cell rows are filled up to the width of the table, so 600 rows of 72 cells each are
  // expected.
  EXPECT_EQ(count("<td>"), 600u * 72);
  EXPECT_TRUE(
      html.starts_with("<p class=\"sheet-note\"><strong>Werkblad</strong> Omzet &amp; "
                       "&lt;kosten&gt; · 3 werkbladen · eerste 600 rijen in deze preview</p>"))
      << html.substr(0, 200);
  // Column 71 is the last of the 72 and closes its row; column 72 must not appear anywhere.
  EXPECT_NE(html.find("<td>&lt;c71&gt;</td></tr>"), std::string::npos);
  EXPECT_EQ(html.find("c72"), std::string::npos);

  // Absent rows give the notice that the sheet is empty, whereas an empty array below gives a
  // table without rows. With one sheet the number of sheets is left out.
  EXPECT_EQ(call("files.sheetFragment", {{"name", "Leeg"}, {"sheetCount", 1}}),
            "<p class=\"sheet-note\">Werkblad «Leeg» is leeg.</p>");
  EXPECT_EQ(
      call("files.sheetFragment", {{"name", "A"}, {"rows", json::array()}, {"sheetCount", 1}}),
      "<p class=\"sheet-note\"><strong>Werkblad</strong> A</p><table><tbody></tbody></table>");
}

}  // namespace
}  // namespace tarvel::files
