// The arguments that name things: drive mappings, folders, script files and script lines,
// turned from UTF-8 into the DOS paths and CP932 texts of the core, or refused with a message
// that names the argument.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_fs.h"
#include "platform/host_fs.h"

namespace sumbra::cli {

// A value, or the message that refuses the argument (UTF-8).
template <typename T>
struct Checked {
  std::optional<T> value;
  std::string error;
};

// A host path from its UTF-8 text, and back. Arguments and the platform layer hold host paths
// as UTF-8 on every host; a path made from a narrow string would take the ANSI code page on
// Windows instead, which garbles every Japanese name.
std::filesystem::path HostPathFromUtf8(std::string_view utf8);
std::string Utf8OfHostPath(const std::filesystem::path& path);

// Adds each L=DIR to the map, replacing the letter's folder. DIR must be an existing folder;
// it is made absolute, so a relative folder means the one it names now.
std::string AddDriveMappings(const std::vector<std::string>& mappings, platform::DriveMap& map);

// CP932 form of a UTF-8 argument; what: how the message names it ("--mask", "LINE 2").
Checked<std::string> Cp932Argument(std::string_view utf8, std::string_view what);

// A path with a drive letter (S:\DATA) is a DOS path, taken as typed; any other path is a
// host path (relative to the working folder) and becomes the DOS path of the drive that
// holds it.
bool IsDosPath(std::string_view path);
Checked<std::string> DosPathArgument(const platform::DosFs& fs, std::string_view utf8,
                                     std::string_view what);

// The host file a DOS or host path names.
Checked<std::string> HostPathArgument(const platform::DosFs& fs, std::string_view utf8,
                                      std::string_view what);

}  // namespace sumbra::cli
