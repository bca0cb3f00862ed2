/*
 * Lists the contents of a ZIP file held in memory and unpacks single entries. readZip searches
 * backwards for the end record, then walks the central directory from the offset found there;
 * checkOfficeZip puts size limits on top of that list. An entry refers to its data by offset and
 * size only, so entryData and extractEntry need the same file bytes the list was read from. The
 * caller owns the budget of extractEntry and can pass it to several calls to cap their joint
 * output.
 */
#include "tarvel/files/zip.hpp"

#include <optional>

#include "file_errors.hpp"
#include "tarvel/files/charset.hpp"
#include "tarvel/files/limits.hpp"

namespace tarvel::files {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// The end record plus the longest comment it may carry.
constexpr std::size_t kEndSearch = kEndSize + 0xFFFF;

// Reads little-endian without a bounds check: the caller must have made sure that both bytes
// exist.
std::uint16_t u16(ByteView b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
// The top byte is widened before the shift, because a value of 0x80 or more shifted by 24 does not
// fit a signed int.
std::uint32_t u32(ByteView b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

Error zip64() {
  return Error{"zip64",
               "Dit ZIP-bestand gebruikt ZIP64, dat de ingebouwde lezer niet leest. Download het "
               "bestand om het lokaal uit te pakken."};
}

Error broken(const std::string& why) {
  return Error{"broken_zip", "Beschadigd ZIP-bestand: " + why + "."};
}

// Returns the offset of the last end signature, found by stepping back one byte at a time, since a
// comment of unknown length may follow the record. In a 100-byte file the search runs from offset
// 78 down to 0.
std::optional<std::size_t> findEnd(ByteView file) {
  if (file.size() < kEndSize) return std::nullopt;
  const std::size_t lowest = file.size() > kEndSearch ? file.size() - kEndSearch : 0;
  for (std::size_t at = file.size() - kEndSize + 1; at-- > lowest;) {
    if (u32(file, at) == kEndSignature) return at;
  }
  return std::nullopt;
}

// Names without the UTF-8 flag are read as Windows-1252.
std::string entryName(ByteView name, bool utf8) {
  const std::string_view raw(reinterpret_cast<const char*>(name.data()), name.size());
  return utf8 ? validUtf8(raw) : fromWindows1252(raw);
}

}  // namespace

Result<ZipArchive> readZip(ByteView file) {
  if (file.size() > kMaxFileBytes) return detail::fileTooLarge();
  const auto end = findEnd(file);
  if (!end) return Error{"not_zip", "Niet een geldig ZIP-bestand (EOCD niet gevonden)."};
  const std::uint16_t total = u16(file, *end + 10);
  const std::uint32_t offset = u32(file, *end + 16);
  // The sentinels say that the real values sit in a ZIP64 record.
  if (total == 0xFFFF || offset == 0xFFFFFFFF) return zip64();
  if (total > kMaxZipEntries) {
    return Error{"too_many_entries", "Dit ZIP-bestand heeft meer dan " +
                                         std::to_string(kMaxZipEntries) +
                                         " bestanden; download het om het lokaal uit te pakken."};
  }

  ZipArchive archive;
  std::size_t at = offset;
  for (std::uint16_t i = 0; i < total; ++i) {
    // Subtracting from the file size only after the first test keeps the unsigned difference from
    // wrapping. A failed test ends the walk and keeps the entries read so far.
    if (at > file.size() || file.size() - at < kCentralSize) break;
    if (u32(file, at) != kCentralSignature) break;
    const std::uint16_t flags = u16(file, at + 8);
    ZipEntry e;
    e.compressionMethod = u16(file, at + 10);
    e.crc32 = u32(file, at + 16);
    e.compressedSize = u32(file, at + 20);
    e.size = u32(file, at + 24);
    const std::size_t nameLength = u16(file, at + 28);
    const std::size_t extraLength = u16(file, at + 30);
    const std::size_t commentLength = u16(file, at + 32);
    e.localHeaderOffset = u32(file, at + 42);
    // An all-ones 32-bit field is the ZIP64 sentinel, not a real size or offset, so it must be
    // caught before the totals are added up.
    if (e.size == 0xFFFFFFFF || e.compressedSize == 0xFFFFFFFF ||
        e.localHeaderOffset == 0xFFFFFFFF) {
      return zip64();
    }
    const std::size_t nameEnd = at + kCentralSize + nameLength;
    if (nameEnd > file.size()) break;
    e.name = entryName(file.subspan(at + kCentralSize, nameLength), (flags & 0x0800) != 0);
    e.isDirectory = e.name.ends_with('/');
    archive.totalSize += e.size;
    archive.totalCompressed += e.compressedSize;
    archive.entries.push_back(std::move(e));
    // The next header follows the variable name, extra and comment fields. This may point past the
    // end of the file; the test at the top of the loop catches that.
    at = nameEnd + extraLength + commentLength;
  }
  // A directory that promises entries and yields none is no listing: an empty one would say
  // the archive is empty.
  if (archive.entries.empty() && total > 0) return broken("de inhoudsopgave is onleesbaar");
  return archive;
}

Result<ZipArchive> checkOfficeZip(ByteView file) {
  auto archive = readZip(file);
  if (!archive) return archive;
  // The directory's word is all there is before unpacking.
  const std::uint64_t declared = archive.value().totalSize;
  const std::uint64_t stored = archive.value().totalCompressed;
  if (declared > kMaxInflatedBytes) {
    return Error{"too_large", "Uitgepakt wordt dit bestand groter dan " +
                                  std::to_string(kMaxInflatedBytes >> 20) +
                                  " MB; het wordt daarom niet geopend. Download het bestand "
                                  "om het lokaal te bekijken."};
  }
  // Multiplying instead of dividing copes with a stored total of 0: then a declared size above 0
  // is refused.
  if (declared > stored * kMaxPackRatio) {
    return Error{"packed_too_densely",
                 "Dit bestand is verdacht sterk ingepakt (meer dan " +
                     std::to_string(kMaxPackRatio) +
                     " keer); het wordt daarom niet geopend. Download het bestand om het lokaal "
                     "te bekijken."};
  }
  return archive;
}

Result<ByteView> entryData(ByteView file, const ZipEntry& entry) {
  const std::size_t at = entry.localHeaderOffset;
  if (at > file.size() || file.size() - at < kLocalSize || u32(file, at) != kLocalSignature) {
    return Error{"bad_local_header", "Bad local file header"};
  }
  // The name and extra lengths come from the local header, because its extra field may differ in
  // length from the one in the central directory. The packed size comes from the directory entry.
  const std::size_t start = at + kLocalSize + u16(file, at + 26) + u16(file, at + 28);
  if (start > file.size() || file.size() - start < entry.compressedSize) {
    return broken("de gegevens van " + entry.name + " lopen voorbij het einde van het bestand");
  }
  return file.subspan(start, entry.compressedSize);
}

// Method 0 is copied as it is and method 8 is inflated; another method is an error. The budget is
// lowered only on success, by the unpacked size: with 100 bytes left, an entry of 30 leaves 70.
Result<std::string> extractEntry(ByteView file, const ZipEntry& entry, std::size_t& budget) {
  auto stored = entryData(file, entry);
  if (!stored) return stored.error();
  const ByteView data = stored.value();
  std::string out;
  if (entry.compressionMethod == 0) {
    if (data.size() > budget) return detail::tooLarge(kMaxInflatedBytes);
    out.assign(reinterpret_cast<const char*>(data.data()), data.size());
  } else if (entry.compressionMethod == 8) {
    auto inflated = inflateRaw(data, budget);
    if (!inflated) {
      // The message names the engine's ceiling, not what an earlier entry left of it.
      if (inflated.error().code == kTooLarge) return detail::tooLarge(kMaxInflatedBytes);
      return inflated.error();
    }
    out = std::move(inflated).value();
  } else {
    return Error{"unsupported_method", "Niet-ondersteunde compressie (methode " +
                                           std::to_string(entry.compressionMethod) + ")"};
  }
  budget -= out.size();
  return out;
}

}  // namespace tarvel::files
