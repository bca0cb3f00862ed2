// Small but valid files of every kind the attachment previews handle, made in code from a kind
// and a seed, so the sample mailbox stores only "pdf:17" and makes the bytes when they are asked
// for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvel::ls::mail {

enum class FileKind { Pdf, Docx, Xlsx, Ods, Pptx, Csv, Eml, Ics, Png, Gif, Wav };

struct FileKindInfo {
  FileKind kind;
  const char* name;       // as stored in the generator column: "pdf"
  const char* extension;  // "pdf"
  const char* mimeType;
};

const std::vector<FileKindInfo>& fileKinds();
std::optional<FileKindInfo> fileKindNamed(std::string_view name);

// The file's bytes; the same kind and seed always give the same bytes.
std::string makeSampleFile(FileKind kind, std::uint64_t seed);
// The text a search index can take from the file (what a text extractor would find).
std::string sampleFileText(FileKind kind, std::uint64_t seed);

// A ZIP archive of stored (uncompressed) entries, in the order given.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries);

// A PNG of one colour; width and height in pixels.
std::string solidPng(int width, int height, std::uint32_t rgb);

}  // namespace tarvel::ls::mail
