/*
 * Picks a content coding from a client's Accept-Encoding header, judges whether a body is worth
 * compressing, and compresses it in memory in one call. The three steps share no state: a caller
 * chooses a coding, checks type and size, then compresses. An empty result from the last step
 * means the body has to go out as it is, so the coding's name belongs in the answer only after
 * compression has succeeded.
 */
#include "compression.hpp"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace tarvel::ls {

namespace {

// Quick settings: an answer is compressed while the client waits for it.
constexpr int kBrotliQuality = 4;
constexpr int kGzipLevel = 6;
// Below this a compressed answer saves less than a packet.
constexpr size_t kMinCompressBytes = 1024;

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal takes b's length on trust. The casts keep
  // bytes above 127 from reaching tolower as negative values, which is undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The q parameter of one Accept-Encoding element; an unreadable weight counts as "not acceptable".
double weightOf(std::string_view params) {
  // Other parameters are passed over and the first q decides: "level=1;q=0.5" gives 0.5, "q=2"
  // gives 0, and no q at all gives 1.
  while (!params.empty()) {
    size_t end = params.find(';');
    std::string_view param = trim(params.substr(0, end));
    params = end == std::string_view::npos ? std::string_view() : params.substr(end + 1);
    if (param.size() < 2 || std::tolower(static_cast<unsigned char>(param[0])) != 'q' ||
        trim(param.substr(1)).empty() || trim(param.substr(1)).front() != '=')
      continue;
    std::string_view value = trim(trim(param.substr(1)).substr(1));
    double q = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), q);
    if (ec != std::errc() || ptr != value.data() + value.size() || q < 0 || q > 1) return 0;
    return q;
  }
  return 1;
}

}  // namespace

std::string_view codingName(Coding coding) {
  switch (coding) {
    case Coding::br:
      return "br";
    case Coding::gzip:
      return "gzip";
    case Coding::identity:
      break;
  }
  return "";
}

Coding chooseCoding(std::string_view acceptEncoding, std::span<const Coding> available) {
  // Weights as listed; -1 for codings the header does not name.
  std::array<double, 3> listed{-1, -1, -1};
  // The weight of "*", which stands in for codings the header leaves out; -1 while there is none.
  double anyOther = -1;
  while (!acceptEncoding.empty()) {
    size_t end = acceptEncoding.find(',');
    std::string_view element = acceptEncoding.substr(0, end);
    acceptEncoding =
        end == std::string_view::npos ? std::string_view() : acceptEncoding.substr(end + 1);
    size_t semicolon = element.find(';');
    std::string_view token = trim(element.substr(0, semicolon));
    double q = semicolon == std::string_view::npos ? 1 : weightOf(element.substr(semicolon + 1));
    if (equalsNoCase(token, "br")) {
      listed[static_cast<size_t>(Coding::br)] = q;
    } else if (equalsNoCase(token, "gzip") || equalsNoCase(token, "x-gzip")) {
      listed[static_cast<size_t>(Coding::gzip)] = q;
    } else if (token == "*") {
      anyOther = q;
    }
  }

  Coding best = Coding::identity;
  double bestWeight = 0;
  // With br and gzip available, "br;q=0, *;q=0.5" leaves br at 0 and gives gzip the 0.5 of the
  // star, so gzip wins.
  for (Coding coding : available) {
    if (coding == Coding::identity) continue;
    double q = listed[static_cast<size_t>(coding)];
    if (q < 0) q = anyOther;
    // Strictly greater, so equal weights keep the server's earlier choice, and a weight of 0 or -1
    // can't displace identity.
    if (q > bestWeight) {
      best = coding;
      bestWeight = q;
    }
  }
  return best;
}

bool worthCompressing(std::string_view contentType, size_t size) {
  if (size < kMinCompressBytes) return false;
  // Parameters are cut off before comparing: "text/html; charset=utf-8" is judged as "text/html".
  std::string_view type = trim(contentType.substr(0, contentType.find(';')));
  // A stream must reach the client as it is written, never gathered for compression.
  if (equalsNoCase(type, "text/event-stream")) return false;
  if (type.size() > 5 && equalsNoCase(type.substr(0, 5), "text/")) return true;
  for (std::string_view known : {"application/json", "application/javascript",
                                 "application/manifest+json", "application/wasm",
                                 "application/xml", "image/svg+xml"}) {
    if (equalsNoCase(type, known)) return true;
  }
  return false;
}

std::optional<std::string> compressFast(std::string_view body, Coding coding) {
  std::string out;
  if (coding == Coding::br) {
    size_t size = BrotliEncoderMaxCompressedSize(body.size());
    // Brotli reports 0 when the bound doesn't fit in a size_t.
    if (size == 0) return std::nullopt;
    out.resize(size);
    if (!BrotliEncoderCompress(kBrotliQuality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               body.size(), reinterpret_cast<const uint8_t*>(body.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
      return std::nullopt;
    // The encoder has replaced the bound in size with the number of bytes written.
    out.resize(size);
  } else if (coding == Coding::gzip) {
    z_stream stream{};
    // 15 + 16: the largest window, with the gzip wrapper instead of zlib's.
    if (deflateInit2(&stream, kGzipLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return std::nullopt;
    // Room for the worst case lets a single deflate call with Z_FINISH complete the stream, so no
    // output loop is needed.
    out.resize(deflateBound(&stream, body.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&stream, Z_FINISH);
    // Read before deflateEnd, which also has to run ahead of the status check so that a failure
    // doesn't leak zlib's state.
    size_t written = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(written);
  } else {
    return std::nullopt;
  }
  // Equal size counts as no gain, since the client would have to decompress for nothing.
  if (out.size() >= body.size()) return std::nullopt;
  return out;
}

}  // namespace tarvel::ls
