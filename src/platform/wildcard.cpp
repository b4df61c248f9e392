#include "platform/wildcard.h"

#include <algorithm>
#include <string>

#include "platform/sjis.h"

namespace sumbra::wildcard {
namespace {

constexpr std::uint16_t kDot = '.';

// Splits CP932 text into characters, upper-cased as sjis::UpperCase does (a to z only,
// never a trail byte); a lead byte with no byte after it stands alone, so a damaged name
// still compares byte for byte.
void FoldedCharacters(std::string_view text, std::vector<std::uint16_t>& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (sjis::IsLeadByte(byte) && i + 1 < text.size()) {
      out.push_back(static_cast<std::uint16_t>(byte << 8 | static_cast<unsigned char>(text[++i])));
    } else {
      out.push_back(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
    }
  }
}

}  // namespace

Pattern::Pattern(std::string_view pattern) {
  std::string mask = sjis::UpperCase(pattern);

  // The search normalises the mask as it does a path: trailing dots and spaces go, but a
  // dot that was there still means "names without an extension" for a final '*'. Neither
  // byte can be a trail byte, so stripping bytes never cuts a double-byte character.
  bool trailing_dot = false;
  while (!mask.empty() && (mask.back() == '.' || mask.back() == ' ')) {
    trailing_dot = trailing_dot || mask.back() == '.';
    mask.pop_back();
  }
  if (mask == "*.*" || (mask == "*" && !trailing_dot)) {
    matches_everything_ = true;
    tokens_.push_back({Kind::kStar, 0});
    return;
  }

  std::vector<std::uint16_t> chars;
  FoldedCharacters(mask, chars);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    std::uint16_t ch = chars[i];
    std::uint16_t next = i + 1 < chars.size() ? chars[i + 1] : 0;
    Kind kind = Kind::kChar;
    if (ch == '?' || ch == '>') {
      kind = Kind::kDosQm;
    } else if ((ch == '*' && next == '.') || ch == '<') {
      kind = Kind::kDosStar;
    } else if ((ch == '.' && (next == '?' || next == '*')) || ch == '"') {
      kind = Kind::kDosDot;
    } else if (ch == '*') {
      kind = Kind::kStar;
    }
    tokens_.push_back({kind, ch});
  }
  if (trailing_dot && !tokens_.empty() && tokens_.back().kind == Kind::kStar) {
    tokens_.back().kind = Kind::kDosStar;
  }
}

bool Pattern::Matches(std::string_view name) const {
  if (matches_everything_) return true;
  // A search tests every entry of a folder: the buffers live on between calls instead of
  // being allocated for each name.
  thread_local std::vector<std::uint16_t> chars;
  thread_local std::vector<char> reach;
  thread_local std::vector<char> next;
  FoldedCharacters(name, chars);
  const std::size_t n = chars.size();
  std::size_t last_dot = n;  // n: the name has no dot
  for (std::size_t j = 0; j < n; ++j) {
    if (chars[j] == kDot) last_dot = j;
  }

  // reach[j]: the tokens before the current one can match exactly the first j characters.
  // Walking the tokens once with this set keeps the test linear in pattern times name,
  // however many stars the mask holds. first: the lowest j that is set.
  reach.assign(n + 1, 0);
  next.assign(n + 1, 0);
  reach[0] = 1;
  std::size_t first = 0;
  for (const Token& token : tokens_) {
    std::fill(next.begin() + static_cast<std::ptrdiff_t>(first), next.end(), 0);
    switch (token.kind) {
      case Kind::kStar:
        // Zero or more characters: every position from the first reached one on.
        std::fill(next.begin() + static_cast<std::ptrdiff_t>(first), next.end(), 1);
        break;
      case Kind::kDosStar:
        // Like '*', but it may not consume the last dot of the name.
        for (std::size_t k = first; k <= n; ++k) {
          next[k] = reach[k] || (k > first && next[k - 1] && k - 1 != last_dot);
        }
        break;
      case Kind::kDosQm:
        // One character; at a dot or at the end it matches nothing instead.
        for (std::size_t k = first; k <= n; ++k) {
          if (!reach[k]) continue;
          if (k == n || chars[k] == kDot) {
            next[k] = 1;
          } else {
            next[k + 1] = 1;
          }
        }
        break;
      case Kind::kDosDot:
        // A dot, or nothing once the name is used up.
        for (std::size_t k = first; k < n; ++k) {
          if (reach[k] && chars[k] == kDot) next[k + 1] = 1;
        }
        if (reach[n]) next[n] = 1;
        break;
      case Kind::kChar:
        for (std::size_t k = first; k < n; ++k) {
          if (reach[k] && chars[k] == token.ch) next[k + 1] = 1;
        }
        break;
    }
    reach.swap(next);
    while (first <= n && !reach[first]) ++first;
    if (first > n) return false;  // no way on
  }
  return reach[n] != 0;
}

bool Matches(std::string_view pattern, std::string_view name) {
  return Pattern(pattern).Matches(name);
}

}  // namespace sumbra::wildcard
