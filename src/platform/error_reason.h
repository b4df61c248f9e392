// Why a file operation failed, in the user's words: the short Japanese text shown after a
// failure message ("D:\BIG.DATのコピーは失敗しました" says what, this says why).
#pragma once

#include <string>

namespace sumbra::platform {

// The CP932 reason for an errno value: the program's own words for the causes people meet
// (a full disk, a write-protected file, a refused access, names equal but for case, ...),
// the system's own text for the rest.
std::string ErrorReason(int error);

}  // namespace sumbra::platform
