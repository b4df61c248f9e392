// Root passes every permission check, so a folder root may not write to can only be tried
// without root's file rights: these take them away (overriding permission bits, reading any
// folder, acting as any file's owner) and keep every other right, mounting included. As an
// ordinary user there is nothing to take, and the permission bits decide as they are.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sumbra::testing {

inline constexpr int kFileRights[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

// For a child between fork and exec: the program it runs never has the rights, even as root.
inline void DropFileRightsForGood() {
  for (int right : kFileRights) ::prctl(PR_CAPBSET_DROP, right, 0, 0, 0);
}

// For this thread while the object lives: its calls fail where an ordinary user's would.
class WithoutFileRights {
 public:
  WithoutFileRights() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    for (int right : kFileRights) reduced[right / 32].effective &= ~(1u << (right % 32));
    active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutFileRights() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }
  WithoutFileRights(const WithoutFileRights&) = delete;
  WithoutFileRights& operator=(const WithoutFileRights&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool active_ = false;
};

}  // namespace sumbra::testing
