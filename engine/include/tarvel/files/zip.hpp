#pragma once
// The ZIP reader: the archive's listing from its central directory, and the bytes of one entry.
// Works on the whole file in memory; ZIP64 and encryption are not read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tarvel/files/inflate.hpp"
#include "tarvel/result.hpp"

namespace tarvel::files {

struct ZipEntry {
  std::string name;  // UTF-8 (flag bit 11) or Windows-1252, always as UTF-8 here
  std::uint32_t size = 0;
  std::uint32_t compressedSize = 0;
  std::uint16_t compressionMethod = 0;
  std::uint32_t localHeaderOffset = 0;
  std::uint32_t crc32 = 0;
  bool isDirectory = false;
};

struct ZipArchive {
  std::vector<ZipEntry> entries;
  std::uint64_t totalSize = 0;
  std::uint64_t totalCompressed = 0;
};

// The listing. Errors (code: message): not_zip "Niet een geldig ZIP-bestand (EOCD niet
// gevonden).", broken_zip (a central directory that holds no readable entry), zip64,
// too_many_entries, too_large (file).
Result<ZipArchive> readZip(ByteView file);

// Whether an Office file (a ZIP: xlsx, docx, ods) may be handed to a library that unpacks it
// whole: its directory's declared sizes must stay within kMaxInflatedBytes together and within
// kMaxPackRatio of what is stored. Errors: readZip's, too_large, packed_too_densely.
Result<ZipArchive> checkOfficeZip(ByteView file);

// The stored (compressed) bytes of one entry, found through its local header. Errors:
// bad_local_header "Bad local file header", broken_zip (data past the end).
Result<ByteView> entryData(ByteView file, const ZipEntry& entry);

// The bytes of one entry of `file`. `budget` is what may still be inflated over every entry the
// caller extracts and shrinks by what this one gave. Errors: entryData's, unsupported_method
// "Niet-ondersteunde compressie (methode {n})", and inflateRaw's.
Result<std::string> extractEntry(ByteView file, const ZipEntry& entry, std::size_t& budget);

}  // namespace tarvel::files
