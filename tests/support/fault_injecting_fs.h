// A DosFs over another that lets a test strike between the engine's calls, as another program
// on the machine might, without a hook in the backend itself. It keeps each call's error too.
#pragma once

#include <functional>
#include <memory>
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

  // Runs the hook with the destination after every staged copy is made, on the thread that
  // made it and before the pass can take it, so a test can change a source whose staged copy
  // waits for its turn, or hold a worker there.
  void AfterEachStage(std::function<void(std::string_view destination)> hook) {
    after_stage_ = std::move(hook);
  }

  bool DeleteFile(std::string_view path, const platform::FileStamp* expected = nullptr,
                  platform::DosError* error = nullptr) override {
    if (before_delete_) before_delete_();
    return ErrorKeepingFs::DeleteFile(path, expected, error);
  }

  std::unique_ptr<platform::StagedCopy> StageCopy(
      std::string_view source, std::string_view destination,
      const platform::CopyProgress& progress = {},
      platform::CopyDurability durability = platform::CopyDurability::kCached,
      platform::DosError* error = nullptr) override {
    auto staged = ErrorKeepingFs::StageCopy(source, destination, progress, durability, error);
    if (after_stage_) after_stage_(destination);
    return staged;
  }

 private:
  std::function<void()> before_delete_;
  std::function<void(std::string_view)> after_stage_;
};

}  // namespace sumbra::testing
