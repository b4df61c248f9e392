// The file-name matcher against a slow, plainly written matcher of the NT rules. The input
// is the pattern, a line break, then the name (without a line break, the input is both).
//
// The reference follows the rules step by step: fold a to z, note and strip trailing dots
// and spaces, "*.*" (or "*" without a stripped dot) matches everything, rewrite '?' to
// DOS_QM, '*' before '.' to DOS_STAR, '.' before '?' or '*' to DOS_DOT and, after a
// stripped dot, a final '*' to DOS_STAR; then match by trying every way with backtracking.
// A prepared pattern must also give the same answer however many names it saw before.
// Halving a name may cut a double-byte character, which the structure test then skips.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sjis.h"
#include "platform/wildcard.h"
#include "support/fuzz_check.h"

namespace {

using sumbra::fuzz::Check;
namespace sjis = sumbra::sjis;

// Characters of CP932 text, a to z folded; a lead byte takes the byte after it.
using Chars = std::vector<std::uint32_t>;

Chars FoldedChars(std::string_view text) {
  Chars out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (sjis::IsLeadByte(byte) && i + 1 < text.size()) {
      out.push_back(0x10000u | byte << 8 | static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out.push_back(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
    }
  }
  return out;
}

// The NT wildcards after the rewrite; every other value is a literal character.
constexpr std::uint32_t kStar = 0x100000, kDosStar = 0x100001, kDosQm = 0x100002,
                        kDosDot = 0x100003;

struct Rewritten {
  bool everything = false;
  Chars expression;
};

Rewritten Rewrite(std::string_view pattern) {
  Chars chars = FoldedChars(pattern);
  bool trailing_dot = false;
  while (!chars.empty() && (chars.back() == '.' || chars.back() == ' ')) {
    if (chars.back() == '.') trailing_dot = true;
    chars.pop_back();
  }
  if (chars == Chars{'*', '.', '*'} || (chars == Chars{'*'} && !trailing_dot)) {
    return {true, {}};
  }
  Rewritten out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    std::uint32_t c = chars[i];
    std::uint32_t next = i + 1 < chars.size() ? chars[i + 1] : 0;
    if (c == '?' || c == '>') {
      out.expression.push_back(kDosQm);
    } else if (c == '<' || (c == '*' && next == '.')) {
      out.expression.push_back(kDosStar);
    } else if (c == '"' || (c == '.' && (next == '?' || next == '*'))) {
      out.expression.push_back(kDosDot);
    } else if (c == '*') {
      out.expression.push_back(kStar);
    } else {
      out.expression.push_back(c);
    }
  }
  if (trailing_dot && !out.expression.empty() && out.expression.back() == kStar) {
    out.expression.back() = kDosStar;
  }
  return out;
}

class Reference {
 public:
  Reference(Chars expression, Chars name)
      : e_(std::move(expression)),
        n_(std::move(name)),
        memo_((e_.size() + 1) * (n_.size() + 1), -1) {
    for (std::size_t i = 0; i < n_.size(); ++i) {
      if (n_[i] == '.') last_dot_ = i;
    }
  }

  bool Match(std::size_t e, std::size_t n) {
    signed char& known = memo_[e * (n_.size() + 1) + n];
    if (known < 0) known = Step(e, n) ? 1 : 0;
    return known == 1;
  }

 private:
  bool Step(std::size_t e, std::size_t n) {
    const bool name_done = n == n_.size();
    if (e == e_.size()) return name_done;
    switch (e_[e]) {
      case kStar:
        for (std::size_t k = n; k <= n_.size(); ++k) {
          if (Match(e + 1, k)) return true;
        }
        return false;
      case kDosStar:
        // Any run of characters that leaves the name's last dot alone.
        for (std::size_t k = n; k <= n_.size(); ++k) {
          if (Match(e + 1, k)) return true;
          if (k < n_.size() && k == last_dot_) return false;
        }
        return false;
      case kDosQm:
        if (name_done || n_[n] == '.') return Match(e + 1, n);
        return Match(e + 1, n + 1);
      case kDosDot:
        if (name_done) return Match(e + 1, n);
        return n_[n] == '.' && Match(e + 1, n + 1);
      default:
        return !name_done && n_[n] == e_[e] && Match(e + 1, n + 1);
    }
  }

  Chars e_;
  Chars n_;
  std::size_t last_dot_ = static_cast<std::size_t>(-1);
  std::vector<signed char> memo_;  // per expression and name position: -1 not yet known
};

// Every lead byte followed by a trail byte (0x40 to 0x7E, 0x80 to 0xFC). Text without this
// structure is no CP932 text at all and has no reading under the NT rules to agree with; the
// matcher then only has to answer consistently.
bool IsCp932Structure(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!sjis::IsLeadByte(static_cast<unsigned char>(text[i]))) continue;
    if (++i == text.size()) return false;
    auto trail = static_cast<unsigned char>(text[i]);
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return false;
  }
  return true;
}

bool ReferenceMatches(std::string_view pattern, std::string_view name) {
  Rewritten rewritten = Rewrite(pattern);
  if (rewritten.everything) return true;
  return Reference(rewritten.expression, FoldedChars(name)).Match(0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = sumbra::fuzz::TextOf(data, size);
  // The reference tries every split of the name for every star: keep it quick.
  if (input.size() > 512) return 0;
  std::size_t line_break = input.find('\n');
  std::string_view pattern = input.substr(0, line_break);
  std::string_view name =
      line_break == std::string_view::npos ? input : input.substr(line_break + 1);
  std::string detail = std::string(pattern) + " | " + std::string(name);

  sumbra::wildcard::Pattern prepared(pattern);
  const bool answer = prepared.Matches(name);
  Check(!prepared.MatchesEverything() || answer, "a match-all pattern matches every name", detail);
  Check(sumbra::wildcard::Matches(pattern, name) == answer,
        "the one-call matcher agrees with the prepared pattern", detail);
  // The prepared pattern keeps buffers between names: a longer and a shorter name in
  // between must not change the answer.
  const std::string longer = std::string(name) + std::string(name) + ".X";
  const std::string_view shorter = name.substr(0, name.size() / 2);
  const bool longer_answer = prepared.Matches(longer);
  const bool shorter_answer = prepared.Matches(shorter);
  Check(prepared.Matches(name) == answer, "a prepared pattern answers the same again", detail);

  if (!IsCp932Structure(pattern) || !IsCp932Structure(name)) return 0;
  Check(answer == ReferenceMatches(pattern, name), "the matcher agrees with the NT rules", detail);
  Check(longer_answer == ReferenceMatches(pattern, longer),
        "the matcher agrees with the NT rules on a longer name", detail);
  Check(shorter_answer == ReferenceMatches(pattern, shorter),
        "the matcher agrees with the NT rules on a shorter name", detail);
  return 0;
}
