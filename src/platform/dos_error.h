// A failed DOS file call's error, handed back by the call itself: nothing is left behind to
// fetch later, so the next call (on this thread or another) cannot overwrite it.
#pragma once

#include <string>

#include "platform/error_reason.h"

namespace sumbra::platform {

// Which file a failed call failed on, so a message can name the one that is at fault.
enum class ErrorSide { kNone, kSource, kDestination };

struct DosError {
  int code = 0;      // an errno value; 0 when the call did not fail
  std::string step;  // the step that failed, naming its path ("copy S:\A.TXT")
  std::string text;  // the step and the host's words for the cause
  // Why, in the user's words (CP932), when the backend knows more than the errno value says
  // (a read-only attribute, a copy onto itself); empty when the errno value says it all.
  std::string words;
  ErrorSide side = ErrorSide::kNone;  // the file it failed on, where the backend knows it

  // The reason for the line after a failure message.
  std::string Reason() const { return words.empty() ? ErrorReason(code) : words; }
};

}  // namespace sumbra::platform
