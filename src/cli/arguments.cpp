/*
 * Turns UTF-8 arguments into absolute host folders, CP932 texts, DOS paths or host paths.
 * IsDosPath decides which way a path goes: DosPathArgument and HostPathArgument each pass one kind
 * through almost as typed and look the other up in the DosFs. Refusals come back as text for the
 * caller to show, either in Checked or, from AddDriveMappings, as a string that is empty on
 * success.
 */
#include "cli/arguments.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "cli/display_text.h"
#include "platform/sjis.h"

namespace sumbra::cli {

namespace {

// With /work as the working folder, ../data becomes /work/../data and then /data. The normalising
// works on the text alone and resolves no symbolic links. If the working folder can't be
// determined, the path is returned as given.
std::filesystem::path AbsoluteHostPath(std::string_view path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(HostPathFromUtf8(path), ec);
  if (ec) return HostPathFromUtf8(path);
  return absolute.lexically_normal();
}

}  // namespace

// The char8_t string makes the path constructor read the bytes as UTF-8 on every host.
std::filesystem::path HostPathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8OfHostPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// Stops at the first bad mapping; those before it are already in the map by then.
std::string AddDriveMappings(const std::vector<std::string>& mappings, platform::DriveMap& map) {
  for (const std::string& mapping : mappings) {
    // Three characters are the minimum, so S= without a folder is refused. isalpha depends on the
    // locale, hence the extra test that keeps the letter within ASCII.
    const bool has_letter = mapping.size() >= 3 &&
                            std::isalpha(static_cast<unsigned char>(mapping[0])) &&
                            static_cast<unsigned char>(mapping[0]) < 0x80 && mapping[1] == '=';
    if (!has_letter) {
      return "--drive " + QuotedArgument(mapping) +
             ": expected a drive letter, '=' and a folder (S=/data)";
    }
    std::filesystem::path folder = AbsoluteHostPath(std::string_view(mapping).substr(2));
    std::error_code ec;
    // With the error code, a folder that can't be examined counts as no folder instead of
    // throwing.
    if (!std::filesystem::is_directory(folder, ec)) {
      return "--drive " + QuotedArgument(mapping) + ": " + ArgumentText(Utf8OfHostPath(folder)) +
             " is not a folder";
    }
    std::string host = Utf8OfHostPath(folder);
    // A trailing separator is not part of the folder's name ("/data/" is "/data"), but the
    // root stays "/".
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    // Upper case makes s=/data and S=/data the same entry, so the later of the two wins.
    map[static_cast<char>(std::toupper(static_cast<unsigned char>(mapping[0])))] = host;
  }
  return {};
}

Checked<std::string> Cp932Argument(std::string_view utf8, std::string_view what) {
  if (auto cp932 = sjis::FromUtf8(utf8)) return {std::move(*cp932), {}};
  return {std::nullopt, std::string(what) + " " + QuotedArgument(utf8) +
                            ": has no exact Shift-JIS (CP932) form (or is not valid UTF-8)"};
}

// Only the first two characters count: S: and S:DATA are DOS paths too, while /data is not.
bool IsDosPath(std::string_view path) {
  return path.size() >= 2 && static_cast<unsigned char>(path[0]) < 0x80 &&
         std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

Checked<std::string> DosPathArgument(const platform::DosFs& fs, std::string_view utf8,
                                     std::string_view what) {
  // A typed DOS path is only converted here; whether its drive exists is not checked.
  if (IsDosPath(utf8)) return Cp932Argument(utf8, what);
  std::filesystem::path host = AbsoluteHostPath(utf8);
  if (auto dos = fs.DosPathOf(Utf8OfHostPath(host))) return {std::move(*dos), {}};
  return {std::nullopt, std::string(what) + " " + QuotedArgument(utf8) + ": no drive holds " +
                            ArgumentText(Utf8OfHostPath(host)) +
                            ", or a name in it has no Shift-JIS (CP932) form (map one with "
                            "--drive L=DIR)"};
}

Checked<std::string> HostPathArgument(const platform::DosFs& fs, std::string_view utf8,
                                      std::string_view what) {
  // A host path is returned as typed, not made absolute and not checked for existence.
  if (!IsDosPath(utf8)) return {std::string(utf8), {}};
  Checked<std::string> dos = Cp932Argument(utf8, what);
  if (!dos.value) return dos;
  if (auto host = fs.HostPath(*dos.value)) return {std::move(*host), {}};
  return {std::nullopt, std::string(what) + " " + QuotedArgument(utf8) + ": no such drive or path"};
}

}  // namespace sumbra::cli
