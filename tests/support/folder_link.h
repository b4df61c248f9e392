// A link to a folder, made the host's own way, for the tests of trees whose links lead back
// into themselves. Windows may refuse one to a user without the right to make links; the
// test then steps aside with the reason.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include "platform/win32/windows_api.h"
#endif

namespace sumbra::testing {

// Empty when the link was made, else why not.
inline std::string MakeFolderLink(const std::filesystem::path& target,
                                  const std::filesystem::path& link) {
#ifdef _WIN32
  // The run-time's own call makes no links on Windows; the system's makes a relative target
  // relative to the link's folder, as on POSIX.
  if (::CreateSymbolicLinkW(
          link.c_str(), target.c_str(),
          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    return "";
  }
  return "this host made no folder link: " + platform::win32::SystemErrorText(::GetLastError());
#else
  std::error_code ec;
  std::filesystem::create_directory_symlink(target, link, ec);
  return ec ? "this host made no folder link: " + ec.message() : "";
#endif
}

}  // namespace sumbra::testing
