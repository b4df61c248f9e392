// File-name patterns with the rules an NT directory search applies to long names.
#pragma once

#include <string_view>

namespace sumbra::wildcard {

// True when the name (no folder part, CP932) matches the pattern (CP932), case-insensitively
// after upper-casing both. "*.*" and "*" match every name, "*." only names without a dot,
// '?' one character (none at a dot or at the end), and a '*' before a dot does not swallow
// the name's last dot. Short 8.3 aliases play no part.
bool Matches(std::string_view pattern, std::string_view name);

}  // namespace sumbra::wildcard
