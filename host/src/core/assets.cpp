/*
 * Looks up embedded files by binary search in the sorted table and unpacks them on demand, a new
 * copy for each load.
 */
#include "core/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

#include "core/content_type.hpp"

namespace tarvel::host {

const AssetEntry* AssetTable::find(std::string_view path) const {
  if (path.empty() || path == "/") path = "/index.html";
  // Yields the first entry not below the path, which may be a neighbour, hence the equality test
  // after it.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                             [](const AssetEntry& e, std::string_view p) { return std::string_view(e.path) < p; });
  if (it == entries_.end() || std::string_view(it->path) != path) return nullptr;
  return &*it;
}

std::optional<Asset> AssetTable::load(std::string_view path) const {
  const AssetEntry* entry = find(path);
  if (!entry) return std::nullopt;
  Asset asset;
  asset.content_type = content_type_for(entry->path);
  asset.body.resize(entry->size);
  size_t decoded = entry->size;
  auto* out = reinterpret_cast<uint8_t*>(asset.body.data());
  // decoded goes in as the buffer's capacity and comes out as the bytes written, so output shorter
  // than the recorded size is refused too.
  if (BrotliDecoderDecompress(entry->compressed_size, entry->data, &decoded, out) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != entry->size)
    return std::nullopt;
  return asset;
}

}  // namespace tarvel::host
