#include "platform/call_failure.h"

namespace sumbra::platform {

namespace {
thread_local DosError* current = nullptr;
// What a step records when it runs outside any call (a backend's own set-up): kept, never read.
thread_local DosError outside;
}  // namespace

CallFailure::CallFailure(DosError* out) : outer_(current) {
  if (out) {
    *out = {};
    current = out;
  } else if (!current) {
    current = &scratch_;
  }
}

CallFailure::~CallFailure() { current = outer_; }

DosError& CallFailure::Current() { return current ? *current : outside; }

}  // namespace sumbra::platform
