/*
 * Builds small sample files in memory, in office, text, image and sound formats, with contents
 * that follow from a seed, so the same kind and seed give the same file. makeSampleFile picks the
 * builder; the office builders put together XML parts and hand them to storedZip, while PNG goes
 * through solidPng and zlib. sampleFileText gives the words belonging to a file, and several
 * builders embed its result, so file and text must stay in step. The binary formats are written
 * byte by byte with the put helpers, whose byte order differs: low byte first for ZIP, GIF and
 * WAV, high byte first for PNG.
 */
#include "mail/sample_files.hpp"

#include <zlib.h>

#include <cmath>
#include <cstdio>

namespace tarvel::ls::mail {

namespace {

// Low byte first: 0x0102 becomes 02 01. Bits above the sixteenth are dropped without an error, so
// callers must pass values that fit.
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}
// Low half first, so the ZIP signature 0x04034b50 comes out as 50 4b 03 04, which starts with the
// letters PK.
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}
// High byte first, as PNG wants its lengths, sizes and checksums: 13 becomes 00 00 00 0d.
void put32be(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// ZIP entries and PNG chunks use the same CRC-32, so both share this. The length is narrowed to
// uInt, which limits the data to what fits in that type.
std::uint32_t crcOf(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Runs from 2024000 to 2032999 and repeats every 9000 seeds: seeds 1 and 9001 both give 2024001.
std::string invoiceNumber(std::uint64_t seed) { return std::to_string(2024000 + seed % 9000); }

// Whole part 120 to 999, with a decimal comma and two digits after it. Seed 905 gives 120 + 25 =
// 145 and 5, written as 145,05; without %02 that would read 145,5.
std::string amount(std::uint64_t seed) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llu,%02llu", static_cast<unsigned long long>(120 + seed % 880),
                static_cast<unsigned long long>(seed % 100));
  return buf;
}

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Writes a one-page PDF. An object's number is its place in the vector plus one, and references
// such as 4 0 R rely on that, so inserting or moving an object means renumbering them.
std::string pdf(std::uint64_t seed) {
  // Must equal what sampleFileText returns for a PDF, which builds the same sentence separately.
  // It goes between parentheses in the stream, so a parenthesis or backslash in it would need
  // escaping.
  std::string text = "Factuur " + invoiceNumber(seed) + " - totaal EUR " + amount(seed);
  std::string stream = "BT /F1 18 Tf 72 720 Td (" + text + ") Tj ET";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is added, so it points at the object's own number line. The first is
    // 9, the length of the %PDF-1.4 line.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  // The table has one entry more than there are objects, because entry 0 is the fixed head of the
  // free list: five objects give 6.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    // Each entry must be exactly 20 bytes, as readers jump to an entry by multiplying. The space
    // before the line break makes up the twentieth: 10 digits, space, 5 digits, space, n, space,
    // line break.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Makes a relationships part with a single link, with rId1 as its fixed id. The workbook and the
// presentation refer to that id, so it can't change here alone. The target is relative to the
// folder of the part it belongs to, not to the .rels file.
std::string relsFor(const std::string& type, const std::string& target) {
  return std::string(kXmlHead) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + type + "\" Target=\"" + target +
         "\"/></Relationships>";
}

constexpr const char* kOfficeDocRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// Makes the three parts of a minimal Word file: the content types, the link to the main document
// and the document itself. Texts go into the XML unescaped, so they must not contain & or <.
std::string docx(std::uint64_t seed) {
  std::string types = std::string(kXmlHead) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  std::string document = std::string(kXmlHead) +
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
      "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Offerte " + invoiceNumber(seed) + "</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>" + sampleFileText(FileKind::Docx, seed) + "</w:t></w:r></w:p>"
      "</w:body></w:document>";
  return storedZip({{"[Content_Types].xml", types},
                    {"_rels/.rels", relsFor(kOfficeDocRel, "word/document.xml")},
                    {"word/document.xml", document}});
}

// Like docx, but with a workbook between the package and the sheet, so there are two relationship
// parts: one to the workbook and one from it to the sheet.
std::string xlsx(std::uint64_t seed) {
  std::string types = std::string(kXmlHead) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>";
  std::string workbook = std::string(kXmlHead) +
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheets><sheet name=\"Begroting\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  std::string rows;
  const char* items[] = {"Huur", "Licenties", "Reiskosten", "Catering"};
  // Row 1 holds the headings, so the items start at row 2. Seed 100 gives 100 % 97 = 3, so the
  // amounts are 103, 203, 303 and 403.
  for (int i = 0; i < 4; ++i) {
    std::string r = std::to_string(i + 2);
    rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>" + items[i] +
            "</t></is></c><c r=\"B" + r + "\"><v>" + std::to_string(100 * (i + 1) + seed % 97) +
            "</v></c></row>";
  }
  std::string sheet = std::string(kXmlHead) +
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Post</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>Bedrag</t></is></c></row>" + rows +
      "</sheetData></worksheet>";
  return storedZip(
      {{"[Content_Types].xml", types},
       {"_rels/.rels", relsFor(kOfficeDocRel, "xl/workbook.xml")},
       {"xl/workbook.xml", workbook},
       {"xl/_rels/workbook.xml.rels",
        relsFor("http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet",
                "worksheets/sheet1.xml")},
       {"xl/worksheets/sheet1.xml", sheet}});
}

std::string ods(std::uint64_t seed) {
  std::string manifest = std::string(kXmlHead) +
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
      "manifest:version=\"1.2\">"
      "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\""
      "application/vnd.oasis.opendocument.spreadsheet\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
      "</manifest:manifest>";
  // The hours, 4 to 8, appear twice: as the value a program calculates with and as the text it
  // shows. Both use the same expression and must stay equal. Seed 7 gives 4 + 2 = 6.
  std::string content = std::string(kXmlHead) +
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
      "<office:body><office:spreadsheet><table:table table:name=\"Rooster\">"
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Dag</text:p>"
      "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>Uren</text:p>"
      "</table:table-cell></table:table-row>"
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Maandag</text:p>"
      "</table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"" +
      std::to_string(4 + seed % 5) + "\"><text:p>" + std::to_string(4 + seed % 5) +
      "</text:p></table:table-cell></table:table-row>"
      "</table:table></office:spreadsheet></office:body></office:document-content>";
  // The mimetype entry comes first and stored, so tools can tell the type from the first bytes.
  return storedZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                    {"META-INF/manifest.xml", manifest},
                    {"content.xml", content}});
}

std::string pptx(std::uint64_t seed) {
  const std::string pml = "http://schemas.openxmlformats.org/presentationml/2006/main";
  const std::string dml = "http://schemas.openxmlformats.org/drawingml/2006/main";
  // Serves as the r: namespace and, with /slide added, as the type of the link from the
  // presentation to its slide.
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string types = std::string(kXmlHead) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
      "<Override PartName=\"/ppt/slides/slide1.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.presentationml.slide+xml\"/></Types>";
  std::string presentation = std::string(kXmlHead) + "<p:presentation xmlns:p=\"" + pml +
      "\" xmlns:r=\"" + rel + "\"><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId1\"/></p:sldIdLst>"
      "<p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
      "</p:presentation>";
  // The slide holds one text box with the words of sampleFileText, unescaped as in docx.
  std::string slide = std::string(kXmlHead) + "<p:sld xmlns:p=\"" + pml + "\" xmlns:a=\"" + dml +
      "\"><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
      "</p:nvGrpSpPr><p:grpSpPr/><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Titel\"/><p:cNvSpPr/>"
      "<p:nvPr/></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>" +
      sampleFileText(FileKind::Pptx, seed) +
      "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
  return storedZip(
      {{"[Content_Types].xml", types},
       {"_rels/.rels", relsFor(kOfficeDocRel, "ppt/presentation.xml")},
       {"ppt/presentation.xml", presentation},
       {"ppt/_rels/presentation.xml.rels", relsFor(rel + "/slide", "slides/slide1.xml")},
       {"ppt/slides/slide1.xml", slide}});
}

// Fields are separated by semicolons, because the amounts contain a decimal comma.
std::string csv(std::uint64_t seed) {
  std::string out = "datum;omschrijving;bedrag\r\n";
  for (int i = 0; i < 5; ++i) {
    // The month stays between 1 and 9 and the day between 10 and 14, so the fixed 0 and 1 in front
    // always give two digits. Seed 8 in the second row gives month 1 + 9 % 9 = 1 and amount 10 +
    // 69 = 79: 2025-01-11;Post 2;79,50.
    out += "2025-0" + std::to_string(1 + (seed + i) % 9) + "-1" + std::to_string(i) +
           ";Post " + std::to_string(i + 1) + ";" + std::to_string(10 + (seed * 7 + i * 13) % 90) +
           ",50\r\n";
  }
  return out;
}

// A plain text message with CRLF line ends. The empty line after Content-Type separates headers
// from body; without it the text would be read as a header. Only the day in the subject, 1 to 28,
// follows the seed.
std::string eml(std::uint64_t seed) {
  return "From: Sanne de Vries <sanne@example.nl>\r\nTo: team@example.nl\r\n"
         "Subject: Doorgestuurd: notulen overleg " + std::to_string(1 + seed % 28) +
         " maart\r\nDate: Mon, 3 Mar 2025 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\n" + sampleFileText(FileKind::Eml, seed) +
         "\r\n";
}

std::string ics(std::uint64_t seed) {
  // Between 10 and 27, so it is always two digits and exists in April. Seed 20 gives 12, a meeting
  // on 12 April from 13:00 to 14:00 UTC.
  std::string day = std::to_string(10 + seed % 18);
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tarvel//Voorbeeld//NL\r\nMETHOD:REQUEST\r\n"
         "BEGIN:VEVENT\r\nUID:sample-" + std::to_string(seed) + "@tarvel.example\r\n"
         "DTSTAMP:20250301T090000Z\r\nDTSTART:202504" + day + "T130000Z\r\nDTEND:202504" + day +
         "T140000Z\r\nSUMMARY:" + sampleFileText(FileKind::Ics, seed) + "\r\n"
         "ORGANIZER;CN=Joris Bakker:mailto:j.bakker@example.org\r\n"
         "LOCATION:Kamer 2.14\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

std::string gif(std::uint64_t seed) {
  // A 1×1 GIF whose one colour follows the seed.
  std::string out = "GIF89a";
  put16(out, 1);
  put16(out, 1);
  // The length is given because the literal contains zero bytes; without it the string would stop
  // at the first one. The same holds for the other binary literals here.
  out += std::string("\x80\x00\x00", 3);
  // Only the low 24 bits of the seed count, so seeds 5 and 16777221 give the same file.
  out.push_back(static_cast<char>(seed & 0xff));
  out.push_back(static_cast<char>((seed >> 8) & 0xff));
  out.push_back(static_cast<char>((seed >> 16) & 0xff));
  out += std::string("\0\0\0", 3);
  out += std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 16);
  return out;
}

std::string wav(std::uint64_t seed) {
  const std::uint32_t rate = 8000, samples = rate / 2;  // half a second, mono, 16 bit
  // One of five tones: 330, 440, 550, 660 or 770 Hz.
  double freq = 330.0 + static_cast<double>(seed % 5) * 110.0;
  std::string data;
  for (std::uint32_t i = 0; i < samples; ++i) {
    // The peak of 8000 stays well within the 16-bit range, so the conversion below can't overflow.
    double v = std::sin(2 * M_PI * freq * i / rate) * 8000.0;
    // Going through int16_t first keeps the two's complement bits of negative samples: -1 is
    // written as ff ff.
    put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
  }
  std::string out = "RIFF";
  // Counts all that follows this field: 36 bytes of headers plus the samples. 4000 samples of 2
  // bytes make 8000, so 8036.
  put32(out, static_cast<std::uint32_t>(36 + data.size()));
  out += "WAVEfmt ";
  // Length of the six format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
  put32(out, 16);
  put16(out, 1);
  put16(out, 1);
  put32(out, rate);
  // Bytes per second; with one channel of two bytes a sample that is twice the rate, 16 000. A
  // change to channels or sample size must also reach the block size and bit depth below.
  put32(out, rate * 2);
  put16(out, 2);
  put16(out, 16);
  out += "data";
  put32(out, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

// The length covers the data alone, but the checksum covers type and data: the 13-byte header
// chunk is written with length 13 and a CRC over 17 bytes. type must have at least four
// characters.
void pngChunk(std::string& out, const char* type, const std::string& data) {
  put32be(out, static_cast<std::uint32_t>(data.size()));
  std::string typed = std::string(type, 4) + data;
  out += typed;
  put32be(out, crcOf(typed));
}

}  // namespace

// The table is built at the first call and lives until the program ends, so the reference stays
// valid. A new kind needs a row here and a case in both makeSampleFile and sampleFileText.
const std::vector<FileKindInfo>& fileKinds() {
  static const std::vector<FileKindInfo> kinds = {
      {FileKind::Pdf, "pdf", "pdf", "application/pdf"},
      {FileKind::Docx, "docx", "docx",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {FileKind::Xlsx, "xlsx", "xlsx",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {FileKind::Ods, "ods", "ods", "application/vnd.oasis.opendocument.spreadsheet"},
      {FileKind::Pptx, "pptx", "pptx",
       "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {FileKind::Csv, "csv", "csv", "text/csv"},
      {FileKind::Eml, "eml", "eml", "message/rfc822"},
      {FileKind::Ics, "ics", "ics", "text/calendar"},
      {FileKind::Png, "png", "png", "image/png"},
      {FileKind::Gif, "gif", "gif", "image/gif"},
      {FileKind::Wav, "wav", "wav", "audio/wav"},
  };
  return kinds;
}

// Looks for an exact match, capitals included: "pdf" is found, "PDF" gives nullopt.
std::optional<FileKindInfo> fileKindNamed(std::string_view name) {
  for (const auto& k : fileKinds())
    if (name == k.name) return k;
  return std::nullopt;
}

// Writes a ZIP without compression, in the order given. Each entry goes into out at once, while
// its directory record is gathered separately and added after the last one. Sizes and offsets are
// 32 bits and the count is 16 bits, so it suits small archives only.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, directory;
  for (const auto& [name, data] : entries) {
    std::uint32_t crc = crcOf(data);
    // Taken before the local header is written, because the directory must point at the start of
    // that header and not at the data.
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    // The run of fields that the local header and the directory record have in common. Writing
    // both through here keeps them equal, as readers may compare them.
    auto common = [&](std::string& to) {
      put16(to, 0);  // no flags
      put16(to, 0);  // stored
      put16(to, 0);  // time
      put16(to, 0x21);  // 1980-01-01
      put32(to, crc);
      // Packed and unpacked size, the same because nothing is compressed.
      put32(to, static_cast<std::uint32_t>(data.size()));
      put32(to, static_cast<std::uint32_t>(data.size()));
      put16(to, static_cast<std::uint32_t>(name.size()));
      put16(to, 0);
    };
    put32(out, 0x04034b50);
    put16(out, 20);
    common(out);
    out += name;
    out += data;

    put32(directory, 0x02014b50);
    // A directory record has two version fields where the local header has one, hence the same
    // number twice.
    put16(directory, 20);
    put16(directory, 20);
    common(directory);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += name;
  }
  // Noted before the directory is added, since the closing record must say where it starts.
  std::uint32_t directoryAt = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The number of entries on this disk and in the whole archive, equal because there is one disk.
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directoryAt);
  put16(out, 0);
  return out;
}

// Makes a PNG in one colour, with rgb read as 0xRRGGBB. Each row is a filter byte plus three bytes
// a pixel: 16 by 12 gives 12 × 49 = 588 bytes before compression.
std::string solidPng(int width, int height, std::uint32_t rgb) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      raw.push_back(static_cast<char>((rgb >> 16) & 0xff));
      raw.push_back(static_cast<char>((rgb >> 8) & 0xff));
      raw.push_back(static_cast<char>(rgb & 0xff));
    }
  }
  // compressBound gives the largest size the result can have. compress2 then replaces packedSize
  // with the real size, and the resize drops the rest, which would otherwise land in the IDAT
  // chunk as zeros.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
  packed.resize(packedSize);

  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put32be(header, static_cast<std::uint32_t>(width));
  put32be(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  pngChunk(out, "IHDR", header);
  pngChunk(out, "IDAT", packed);
  pngChunk(out, "IEND", "");
  return out;
}

std::string makeSampleFile(FileKind kind, std::uint64_t seed) {
  switch (kind) {
    case FileKind::Pdf: return pdf(seed);
    case FileKind::Docx: return docx(seed);
    case FileKind::Xlsx: return xlsx(seed);
    case FileKind::Ods: return ods(seed);
    case FileKind::Pptx: return pptx(seed);
    case FileKind::Csv: return csv(seed);
    case FileKind::Eml: return eml(seed);
    case FileKind::Ics: return ics(seed);
    case FileKind::Png:
      // Sizes run from 16 by 12 to 63 by 43; seed 50 gives 18 by 30. The remainder is below
      // 0xdfbf9f, so the colour lies between 0x204060 and 0xfffffe and fits in 24 bits.
      return solidPng(16 + static_cast<int>(seed % 48), 12 + static_cast<int>(seed % 32),
                      static_cast<std::uint32_t>(0x204060 + (seed * 2654435761u) % 0xdfbf9f));
    case FileKind::Gif: return gif(seed);
    case FileKind::Wav: return wav(seed);
  }
  return {};
}

// Gives the words that go with a sample file. The Word, PowerPoint, mail and calendar builders
// call this, but PDF, Excel, ODS and CSV write their contents themselves, so a change there must
// be repeated here. Images and sound have no words and give an empty string.
std::string sampleFileText(FileKind kind, std::uint64_t seed) {
  switch (kind) {
    case FileKind::Pdf:
      return "Factuur " + invoiceNumber(seed) + " - totaal EUR " + amount(seed);
    case FileKind::Docx:
      return "Voorstel voor de inrichting van het nieuwe kantoor, versie " +
             std::to_string(1 + seed % 9) + ".";
    case FileKind::Xlsx: return "Begroting Post Bedrag Huur Licenties Reiskosten Catering";
    case FileKind::Ods: return "Rooster Dag Uren Maandag";
    // Quarter 1 to 4: seed 6 gives 1 + 2, so Q3.
    case FileKind::Pptx: return "Kwartaalcijfers Q" + std::to_string(1 + seed % 4);
    case FileKind::Csv: return "datum omschrijving bedrag";
    case FileKind::Eml:
      return "Hierbij de notulen van het overleg. Actiepunten staan onderaan.";
    case FileKind::Ics: return "Projectoverleg Noordlicht";
    case FileKind::Png:
    case FileKind::Gif:
    case FileKind::Wav: return {};
  }
  return {};
}

}  // namespace tarvel::ls::mail
