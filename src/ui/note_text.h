// The file system's notes name an entry by its host path, since the entry may have no DOS
// name at all. The window shows names as the user picks them: the DOS path with its drive
// letter where a drive holds the entry, the rest in its own characters, and \xNN only for a
// byte that is no character.
#pragma once

#include <QString>

#include <string>

#include "platform/dos_fs.h"

namespace sumbra::ui {

// A file system's notice as the window shows it: its words, and each host path it names as
// the user picks it (taken from the notice's record of the path, never read out of the text).
QString ShownNoteText(const platform::DosFs& fs, const platform::NoticeText& notice);

}  // namespace sumbra::ui
