// The operation modes 0 to 5 and the one operation that sets them.
#pragma once

#include "state/session.h"

namespace sumbra {

// An index outside 0 to 5 selects mode 0. Sets the mode flags and OpName; mode 5 also sets
// DesUnconfirmed and, in a real interactive run, tells the user "削除実行します".
void ModeChoice(Session& s, int index);

}  // namespace sumbra
