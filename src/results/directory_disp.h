// The folder listing: every matching file of one folder into the result table, sorted.
#pragma once

#include <string>

#include "state/session.h"

namespace sumbra {

enum class ListingOutcome {
  kListed,       // the folder was read (an empty listing included)
  kNotSearched,  // the folder could not be searched: the empty listing says nothing of it
  kStopped,      // a stop was asked for: the listing holds the files read until then
};

// folder: CP932, with or without a trailing backslash. Afterwards the results window is
// shown; the caller disables its "results again" menu item. The windows show whatever was
// listed; the command line tells the outcome in its exit code, and with kNotSearched why, from
// search_failure when given.
ListingOutcome DirectoryDisp(Session& s, const std::string& folder,
                             platform::DosError* search_failure = nullptr);

}  // namespace sumbra
