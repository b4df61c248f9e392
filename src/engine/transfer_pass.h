// The transfer pass: one run of the current mode over SrcDir (and its subfolder tree in
// mode 3), copying, moving or deleting the files the mode selects.
#pragma once

#include "state/session.h"

namespace sumbra {

void SumbraMain(Session& s);
// Fills SubDirList with the sorted relative paths of every subfolder of SrcDir.
void SubDirScan(Session& s);

}  // namespace sumbra
