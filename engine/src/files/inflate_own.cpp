// A small canonical-Huffman inflater (RFC 1951): decoding one bit at a time is slow next to zlib,
// but the entries it meets (slide XML of a presentation) are small.

#include <array>
#include <cstdint>

#include "file_errors.hpp"
#include "tarvel/files/inflate.hpp"

namespace tarvel::files::detail {
namespace {

// The longest code DEFLATE allows. Arrays indexed by length have one slot more, with slot 0 for
// symbols that have no code.
constexpr int kMaxBits = 15;

// Reads the input as a stream of bits. Between calls buf holds fewer than 8 unread bits and is
// zero above them, so take can OR new bytes in; with n at most 16 this fits 32 bits.
struct Bits {
  ByteView in;
  std::size_t pos = 0;
  std::uint32_t buf = 0;
  int count = 0;
  // Once set it stays set, so a caller may take several fields and test it once afterwards.
  bool overrun = false;

  // The next n bits (n <= 16), least significant first; 0 and `overrun` past the end.
  std::uint32_t take(int n) {
    // With an empty buffer and the byte 0xB5 (10110101), take(3) returns 5 (101) and leaves 10110
    // with count 5. take(0) reads nothing and returns 0, which the tables of extra bits rely on.
    std::uint32_t value = buf;
    while (count < n) {
      if (pos >= in.size()) {
        overrun = true;
        return 0;
      }
      value |= std::uint32_t{in[pos++]} << count;
      count += 8;
    }
    buf = value >> n;
    count -= n;
    return value & ((1u << n) - 1);
  }
};

// count[len] is the number of codes of that length; symbol lists the symbols by code length and,
// within one length, by value. The codes themselves are not stored, because decode can derive them
// from the counts.
struct Huffman {
  std::array<std::uint16_t, kMaxBits + 1> count{};
  std::array<std::uint16_t, 288> symbol{};
};

// Builds the table from code lengths; answers the codes left over: 0 complete, > 0 incomplete,
// < 0 over-subscribed.
int build(Huffman& h, const std::uint8_t* length, int n) {
  // dynamic builds lencode twice, so counts from the first table must go.
  h.count.fill(0);
  for (int s = 0; s < n; ++s) ++h.count[length[s]];
  // No symbol has a code. This passes as complete, and decode then answers -1 for whatever it
  // reads.
  if (h.count[0] == n) return 0;
  int left = 1;
  for (int len = 1; len <= kMaxBits; ++len) {
    // Each unused prefix splits in two at the next length. Lengths 1, 2, 2 give 2 - 1 = 1 and then
    // 2 - 2 = 0: complete.
    left = (left << 1) - h.count[len];
    if (left < 0) return left;
  }
  std::array<std::uint16_t, kMaxBits + 1> offs{};
  // offs[len] is where the symbols of that length start in h.symbol.
  for (int len = 1; len < kMaxBits; ++len) offs[len + 1] = offs[len] + h.count[len];
  for (int s = 0; s < n; ++s) {
    // Walking the symbols in ascending order gives the tie order that canonical codes prescribe.
    if (length[s] != 0) h.symbol[offs[length[s]]++] = static_cast<std::uint16_t>(s);
  }
  return left;
}

// One symbol, or -1 for a code the table does not hold (or input that ran out).
int decode(Bits& bits, const Huffman& h) {
  int code = 0;
  int first = 0;
  int index = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    // Codes are packed with their first bit first, so each new bit goes in at the low end, unlike
    // the numbers take returns.
    code |= static_cast<int>(bits.take(1));
    if (bits.overrun) return -1;
    const int count = h.count[len];
    // first is the lowest code of this length and index its place in symbol. With lengths 1, 2, 2
    // the bits 1, 1 fail at length 1; then first is 2, index is 1 and code is 3, which selects
    // symbol[1 + (3 - 2)], the third one.
    if (code - count < first) return h.symbol[index + (code - first)];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

// Symbol 257 + i means kLengthBase[i] plus the value of kLengthExtra[i] further bits: 266 is i =
// 9, base 13 with one extra bit, so 13 or 14.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances work the same way, without the offset: symbol 4 has base 5 and one extra bit, so 5 or
// 6.
constexpr std::array<std::uint16_t, 30> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                     4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                     9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

enum class Step { Ok, Corrupt, TooLarge };

Step codes(Bits& bits, std::string& out, std::size_t limit, const Huffman& lengths,
           const Huffman& distances) {
  for (;;) {
    const int symbol = decode(bits, lengths);
    if (symbol < 0) return Step::Corrupt;
    if (symbol < 256) {
      if (out.size() >= limit) return Step::TooLarge;
      out += static_cast<char>(symbol);
      continue;
    }
    if (symbol == 256) return Step::Ok;
    const int l = symbol - 257;
    // The fixed table also gives codes to 286 and 287, which have no length.
    if (l >= 29) return Step::Corrupt;
    const std::size_t len = kLengthBase[l] + bits.take(kLengthExtra[l]);
    const int d = decode(bits, distances);
    if (d < 0 || d >= 30) return Step::Corrupt;
    const std::size_t dist = kDistBase[d] + bits.take(kDistExtra[d]);
    // This one overrun test covers the extra bits of both length and distance. A distance beyond
    // the output so far would point before its start.
    if (bits.overrun || dist > out.size()) return Step::Corrupt;
    if (out.size() + len > limit) return Step::TooLarge;
    // Byte by byte: the copy may overlap what it writes.
    for (std::size_t k = 0, from = out.size() - dist; k < len; ++k) out += out[from + k];
  }
}

Step stored(Bits& bits, std::string& out, std::size_t limit) {
  // A stored block starts on a byte boundary. take loads bytes only when it needs them, so at most
  // the rest of one byte is dropped and pos is already right.
  bits.buf = 0;
  bits.count = 0;
  if (bits.pos + 4 > bits.in.size()) return Step::Corrupt;
  const auto* p = bits.in.data() + bits.pos;
  const unsigned len = p[0] | (p[1] << 8);
  const unsigned nlen = p[2] | (p[3] << 8);
  bits.pos += 4;
  // nlen must be the complement of len in 16 bits: 5 goes with 0xFFFA. The mask drops the upper
  // bits that ~ sets.
  if (len != (~nlen & 0xFFFFu) || bits.pos + len > bits.in.size()) return Step::Corrupt;
  if (out.size() + len > limit) return Step::TooLarge;
  out.append(reinterpret_cast<const char*>(bits.in.data() + bits.pos), len);
  bits.pos += len;
  return Step::Ok;
}

Step fixed(Bits& bits, std::string& out, std::size_t limit) {
  // Built on first use and then shared unchanged by later calls.
  static const auto tables = [] {
    std::array<std::uint8_t, 288> length{};
    for (int s = 0; s < 288; ++s) length[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    std::pair<Huffman, Huffman> t;
    build(t.first, length.data(), 288);
    length.fill(5);
    // Thirty of the 32 possible five-bit codes are used, so build answers 2; that is expected
    // here, and decode gives -1 for the other two.
    build(t.second, length.data(), 30);
    return t;
  }();
  return codes(bits, out, limit, tables.first, tables.second);
}

Step dynamic(Bits& bits, std::string& out, std::size_t limit) {
  static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
  const int nlen = static_cast<int>(bits.take(5)) + 257;
  const int ndist = static_cast<int>(bits.take(5)) + 1;
  const int ncode = static_cast<int>(bits.take(4)) + 4;
  if (bits.overrun || nlen > 286 || ndist > 30) return Step::Corrupt;

  // Room for both sets of lengths together, at most 286 + 30 = 316.
  std::array<std::uint8_t, 320> length{};
  // The lengths arrive in kOrder; those not sent stay 0, meaning no code.
  for (int i = 0; i < ncode; ++i) length[kOrder[i]] = static_cast<std::uint8_t>(bits.take(3));
  Huffman lencode;
  Huffman distcode;
  if (bits.overrun || build(lencode, length.data(), 19) != 0) return Step::Corrupt;

  // The array still holds the lengths of the code-length code. From here it takes the literal and
  // distance lengths as one run, so a repeat may cross from the first set into the second.
  length.fill(0);
  int index = 0;
  while (index < nlen + ndist) {
    const int symbol = decode(bits, lencode);
    if (symbol < 0) return Step::Corrupt;
    if (symbol < 16) {
      length[index++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    int times = 0;
    // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros and 18 writes 11 to
    // 138.
    if (symbol == 16) {
      if (index == 0) return Step::Corrupt;
      repeated = length[index - 1];
      times = 3 + static_cast<int>(bits.take(2));
    } else if (symbol == 17) {
      times = 3 + static_cast<int>(bits.take(3));
    } else {
      times = 11 + static_cast<int>(bits.take(7));
    }
    if (bits.overrun || index + times > nlen + ndist) return Step::Corrupt;
    while (times-- > 0) length[index++] = repeated;
  }
  // Symbol 256 ends the block; without a code for it, codes could never return Ok.
  if (length[256] == 0) return Step::Corrupt;
  // An incomplete table is allowed only when it holds one code of one bit, as zlib allows it.
  const auto usable = [](const Huffman& h, int n, int left) {
    // left is also 0 for a distance table without any codes, as in a block of literals only; a
    // match in such a block then fails in decode.
    return left == 0 || (left > 0 && h.count[1] == 1 && n - h.count[0] == 1);
  };
  if (!usable(lencode, nlen, build(lencode, length.data(), nlen)) ||
      !usable(distcode, ndist, build(distcode, length.data() + nlen, ndist))) {
    return Step::Corrupt;
  }
  return codes(bits, out, limit, lencode, distcode);
}

}  // namespace

// The blocks share one reader and one output string, so a match may reach back into an earlier
// block. Decoding stops after the block marked last, and bytes behind it are not looked at.
Result<std::string> inflateRawOwn(ByteView data, std::size_t limit) {
  Bits bits{data};
  std::string out;
  bool last = false;
  while (!last) {
    last = bits.take(1) == 1;
    const std::uint32_t type = bits.take(2);
    if (bits.overrun) return corruptData();
    const Step step = type == 0   ? stored(bits, out, limit)
                      : type == 1 ? fixed(bits, out, limit)
                      : type == 2 ? dynamic(bits, out, limit)
                                  : Step::Corrupt;
    if (step == Step::TooLarge) return tooLarge(limit);
    if (step == Step::Corrupt) return corruptData();
  }
  return out;
}

}  // namespace tarvel::files::detail
