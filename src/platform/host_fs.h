// The host's file system as the core sees it: drive letters mapped to host folders, and the
// one backend the build was made for behind the DosFs interface.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/dos_fs.h"
#include "platform/profile.h"

namespace sumbra::platform {

// Drive letter (upper case) to host folder (UTF-8: /home/me on POSIX, C:\Users\me on Windows).
using DriveMap = std::map<char, std::string>;

// On POSIX, Z: is / and C: is the user's home folder; on Windows each drive letter the
// system has is itself.
DriveMap DefaultDriveMap();
// The settings file's section Drives (C=/home/me); the default map when it maps none. A
// letter whose line was refused or whose folder is unusable (not absolute, no host form)
// stays unmapped, the default map included.
DriveMap DriveMapFromProfile(const ProfileFile& profile);
// The letters whose line in the Drives section was refused, with the line's number (the
// first such line of a letter).
std::map<char, int> RefusedDriveLines(const ProfileFile& profile);
// The drives the settings file's section LinksOut lets follow links that lead out of them
// (D=1): every other drive refuses such a link.
std::set<char> LinksOutFromProfile(const ProfileFile& profile);
// True for a host path that names a folder from the top (/data, D:\data), the only kind a
// drive may map to.
bool IsAbsoluteHostPath(const std::string& host_path);

// The backend of this build over the given drives, those of links_out following links out.
std::unique_ptr<DosFs> MakeHostFs(DriveMap drives, const std::set<char>& links_out = {});

}  // namespace sumbra::platform
