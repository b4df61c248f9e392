// The drive letters of the settings file's Drives section.
#include "platform/host_fs.h"
#include "platform/sjis.h"

namespace sumbra::platform {

namespace {

constexpr char kDrivesSection[] = "Drives";
constexpr char kLinksOutSection[] = "LinksOut";

// The drive letter a key of the Drives section names, upper case, or 0.
char LetterOf(const std::string& key) {
  if (key.size() != 1) return 0;
  char letter = key[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sjis::UpperCase(a) == sjis::UpperCase(b);
}

}  // namespace

DriveMap DriveMapFromProfile(const ProfileFile& profile) {
  DriveMap drives;
  // Letters the file means to map but does not map well: they stay unmapped even when the
  // default map fills in, so C: never silently becomes the home folder after the user's own
  // C= line could not be taken.
  std::vector<char> unusable;
  for (const auto& [key, value] : profile.ReadSection(kDrivesSection)) {
    const char letter = LetterOf(key);
    if (letter == 0) continue;
    // The settings file is CP932 text throughout, so a folder name in it is too; an entry
    // that has no exact host form, or is not an absolute folder, maps no drive.
    auto host = sjis::ToUtf8(value);
    if (!host || !IsAbsoluteHostPath(*host)) {
      unusable.push_back(letter);
      continue;
    }
    drives[letter] = *host;
  }
  for (const auto& [letter, line] : RefusedDriveLines(profile)) unusable.push_back(letter);
  if (drives.empty()) drives = DefaultDriveMap();
  for (char letter : unusable) drives.erase(letter);
  return drives;
}

std::set<char> LinksOutFromProfile(const ProfileFile& profile) {
  std::set<char> allowed;
  for (const auto& [key, value] : profile.ReadSection(kLinksOutSection)) {
    const char letter = LetterOf(key);
    if (letter != 0 && profile.ReadBool(kLinksOutSection, key, false)) allowed.insert(letter);
  }
  return allowed;
}

std::map<char, int> RefusedDriveLines(const ProfileFile& profile) {
  std::map<char, int> refused;
  for (const RefusedProfileLine& line : profile.RefusedLines()) {
    if (!SameName(line.section, kDrivesSection)) continue;
    if (const char letter = LetterOf(line.key)) refused.emplace(letter, line.number);
  }
  return refused;
}

}  // namespace sumbra::platform
