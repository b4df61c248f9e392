// The file system's notes name an entry by its host path, since the entry may have no DOS
// name at all. The window shows names as the user picks them: the DOS path with its drive
// letter where a drive holds the entry, the rest in its own characters, and \xNN only for a
// byte that is no character.
#pragma once

#include <QString>

#include <string>

#include "platform/dos_fs.h"

namespace sumbra::ui {

// A CP932 note as the window shows it. Host paths in it are those the backend writes: they
// start with '/' at the start of the note or after a blank or '(', characters with a CP932
// form stand as themselves and every other byte as \xNN.
QString ShownNoteText(const platform::DosFs& fs, const std::string& cp932);

}  // namespace sumbra::ui
