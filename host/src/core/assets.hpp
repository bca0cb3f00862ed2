#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvel::host {

// One embedded file, Brotli-compressed; the generated table is sorted by path.
struct AssetEntry {
  const char* path;  // absolute, e.g. "/assets/app-1a2b.js"
  const unsigned char* data;
  std::size_t compressed_size;
  std::size_t size;
};

struct Asset {
  std::string body;
  std::string_view content_type;
};

class AssetTable {
 public:
  explicit AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

  // The file served for a request path ("/" means "/index.html"); nullptr when there is none.
  const AssetEntry* find(std::string_view path) const;

  // Decompressed file with its content type; nullopt when missing or when the data is damaged.
  std::optional<Asset> load(std::string_view path) const;

  std::size_t size() const { return entries_.size(); }

 private:
  std::span<const AssetEntry> entries_;
};

}  // namespace tarvel::host

namespace tarvel::host::generated {
// Tables written by the build step (tools/embed_assets.cpp).
std::span<const AssetEntry> interface_assets();
std::span<const AssetEntry> fixture_assets();
}  // namespace tarvel::host::generated
