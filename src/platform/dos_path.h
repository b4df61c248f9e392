// DOS paths taken apart the way Win32 normalises them before a call: a drive letter, the
// names below the drive's root, relative forms taken against the current folder, "." and ".."
// folded, and the trailing dots and spaces of each name dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sumbra::platform {

struct DosPath {
  char drive = 'C';                // upper case
  std::vector<std::string> names;  // CP932 names below the root; empty for the root itself

  bool IsRoot() const { return names.empty(); }
  // "D:\" for the root, else "D:\A\B" (no trailing backslash).
  std::string Text() const;
  // The path one level up; the root stays the root.
  DosPath Parent() const;
  const std::string& Leaf() const { return names.back(); }
};

struct DosPathResult {
  bool ok = false;
  DosPath path;
  int error = 0;       // errno value when !ok
  std::string reason;  // why, in a few words, when !ok
};

// Parses a DOS path against the current folder: "D:\X" is absolute, "\X" is on the current
// folder's drive, "X" and "D:X" are relative (D:X to the root of D: unless D: is the current
// folder's drive, as Win32 does without a per-drive current folder). Both '\' and '/' separate
// names, runs of separators count as one. A name with a character that no DOS name can hold
// (control bytes, * ? " < > | :) is refused, as is a name of dots and spaces only, a network
// path, and a path whose text or full form is longer than kMaxPath: nothing is ever cut.
DosPathResult ParseDosPath(std::string_view text, const DosPath& current);

// True when a CP932 host name can be written in a DOS path and names that entry and no other:
// not empty, no character that a DOS name cannot hold, no trailing dot or space (which a DOS
// path drops), not "." or "..", and a complete last double-byte character.
bool IsExpressibleName(std::string_view cp932_name);

}  // namespace sumbra::platform
