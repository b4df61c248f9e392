// Raises a flag of the run state for the length of one scope and puts back what it held,
// whichever way the scope ends: a return, a stop, or an exception from a host callback.
#pragma once

namespace sumbra {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = was_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace sumbra
