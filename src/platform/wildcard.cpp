#include "platform/wildcard.h"

#include <string>

#include "platform/sjis.h"

namespace sumbra::wildcard {
namespace {

constexpr std::uint16_t kDot = '.';

// Splits upper-cased CP932 text into characters; a lead byte with no byte after it stands
// alone, so a damaged name still compares byte for byte.
std::vector<std::uint16_t> Characters(std::string_view text) {
  std::vector<std::uint16_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (sjis::IsLeadByte(byte) && i + 1 < text.size()) {
      out.push_back(static_cast<std::uint16_t>(byte << 8 | static_cast<unsigned char>(text[++i])));
    } else {
      out.push_back(byte);
    }
  }
  return out;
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

  std::vector<std::uint16_t> chars = Characters(mask);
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
  std::vector<std::uint16_t> chars = Characters(sjis::UpperCase(name));
  const std::size_t n = chars.size();
  const std::size_t p = tokens_.size();
  std::size_t last_dot = n;  // n: the name has no dot
  for (std::size_t j = 0; j < n; ++j) {
    if (chars[j] == kDot) last_dot = j;
  }

  // reach[j]: the tokens before the current one can match exactly the first j characters.
  // Walking the tokens once with this set keeps the test linear in pattern times name,
  // however many stars the mask holds.
  std::vector<char> reach(n + 1, 0);
  std::vector<char> next(n + 1, 0);
  reach[0] = 1;
  for (std::size_t i = 0; i < p; ++i) {
    const Token& token = tokens_[i];
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t j = 0; j <= n; ++j) {
      switch (token.kind) {
        case Kind::kStar:
          // Zero or more characters: every position at or after a reached one.
          if (reach[j] || (j > 0 && next[j - 1])) next[j] = 1;
          break;
        case Kind::kDosStar:
          // Like '*', but it may not consume the last dot of the name.
          if (reach[j] || (j > 0 && next[j - 1] && j - 1 != last_dot)) next[j] = 1;
          break;
        case Kind::kDosQm:
          // One character; at a dot or at the end it matches nothing instead.
          if (!reach[j]) break;
          if (j == n || chars[j] == kDot) {
            next[j] = 1;
          } else {
            next[j + 1] = 1;
          }
          break;
        case Kind::kDosDot:
          // A dot, or nothing once the name is used up.
          if (!reach[j]) break;
          if (j == n) {
            next[j] = 1;
          } else if (chars[j] == kDot) {
            next[j + 1] = 1;
          }
          break;
        case Kind::kChar:
          if (reach[j] && j < n && chars[j] == token.ch) next[j + 1] = 1;
          break;
      }
    }
    reach.swap(next);
  }
  return reach[n] != 0;
}

bool Matches(std::string_view pattern, std::string_view name) {
  return Pattern(pattern).Matches(name);
}

}  // namespace sumbra::wildcard
