// How wide the terminal that stderr writes to is, asked again at each use: the window may be
// resized during a run.
#pragma once

#include <cstddef>

namespace sumbra::cli {

// The number of columns; 80 when the terminal does not tell.
std::size_t StderrColumns();

}  // namespace sumbra::cli
