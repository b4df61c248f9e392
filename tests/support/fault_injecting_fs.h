// A DosFs over another that lets a test strike between the engine's calls, as another program
// on the machine might, without a hook in the backend itself. It keeps each call's error too.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "support/error_keeping_fs.h"

namespace sumbra::testing {

class FaultInjectingFs : public ErrorKeepingFs {
 public:
  using ErrorKeepingFs::ErrorKeepingFs;

  // Runs the hook before every delete is handed on, so a test can change a moved file
  // between its copy and the delete of its source.
  void BeforeEachDelete(std::function<void()> hook) { before_delete_ = std::move(hook); }

  bool DeleteFile(std::string_view path, const platform::FileStamp* expected = nullptr,
                  platform::DosError* error = nullptr) override {
    if (before_delete_) before_delete_();
    return ErrorKeepingFs::DeleteFile(path, expected, error);
  }

 private:
  std::function<void()> before_delete_;
};

}  // namespace sumbra::testing
