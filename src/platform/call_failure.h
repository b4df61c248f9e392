// Where a backend's steps record the failure of the DOS call they run in. Each public call
// opens a CallFailure over the error it hands back; the steps below it, however deep, write
// into that one through Current(). The slot is per thread, so calls on several threads never
// see each other's errors.
#pragma once

#include "platform/dos_error.h"

namespace sumbra::platform {

class CallFailure {
 public:
  // out receives the call's error (emptied first); a call given none records into a scratch
  // error of its own, and one made inside another call records into the outer call's error,
  // as a step of it.
  explicit CallFailure(DosError* out);
  ~CallFailure();
  CallFailure(const CallFailure&) = delete;
  CallFailure& operator=(const CallFailure&) = delete;

  // The error of the call this thread is in.
  static DosError& Current();

 private:
  DosError* outer_;
  DosError scratch_;
};

}  // namespace sumbra::platform
