// The folder listing: every matching file of one folder into the result table, sorted.
#pragma once

#include <string>

#include "state/session.h"

namespace sumbra {

// folder: CP932, with or without a trailing backslash. Afterwards the results window is
// shown; the caller disables its "results again" menu item.
void DirectoryDisp(Session& s, const std::string& folder);

}  // namespace sumbra
