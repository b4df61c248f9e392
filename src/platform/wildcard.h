// File-name patterns with the rules an NT directory search applies to long names.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sumbra::wildcard {

// True when the name (no folder part, CP932) matches the pattern (CP932), case-insensitively
// after upper-casing both. "*.*" and "*" match every name, "*." only names without a dot,
// '?' one character (none at a dot or at the end), and a '*' before a dot does not swallow
// the name's last dot. Short 8.3 aliases play no part.
bool Matches(std::string_view pattern, std::string_view name);

// The same rules with the pattern prepared once, for a search that tests every entry of a
// large folder against one mask.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern);

  bool Matches(std::string_view name) const;
  // True when every name matches ("*", "*.*"), so a search can skip the test.
  bool MatchesEverything() const { return matches_everything_; }

 private:
  // A pattern element: one character of the name (a double-byte character is one), or one
  // of the wildcards the search rewrites the mask into.
  enum class Kind : std::uint8_t { kChar, kStar, kDosStar, kDosQm, kDosDot };
  struct Token {
    Kind kind;
    std::uint16_t ch;  // for kChar: the byte, or lead byte << 8 | trail byte
  };

  std::vector<Token> tokens_;
  bool matches_everything_ = false;
};

}  // namespace sumbra::wildcard
