// Runs a check as an ordinary user in a forked child: root reads every folder whatever its
// mode, so a folder no one may read can only be tried without root's rights. The temporary
// tree is handed to that user first, so it can be reached at all.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace sumbra::testing {

inline constexpr uid_t kNobody = 65534;

// The outcome: the child's text (empty when every check held), or nothing usable when no
// ordinary user can be had (skipped is then set).
struct UnprivilegedRun {
  bool skipped = false;
  std::string failures;
};

// body runs in the child and returns what went wrong, "" when nothing did.
inline UnprivilegedRun RunUnprivileged(const std::filesystem::path& tree,
                                       const std::function<std::string()>& body) {
  UnprivilegedRun run;
  const bool root = ::geteuid() == 0;
  if (root) {
    std::error_code ec;
    if (::chown(tree.c_str(), kNobody, kNobody) != 0) {
      run.skipped = true;
      return run;
    }
    for (auto it = std::filesystem::recursive_directory_iterator(tree, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (::lchown(it->path().c_str(), kNobody, kNobody) != 0) {
        run.skipped = true;
        return run;
      }
    }
  }
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    run.skipped = true;
    return run;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                 ::setresuid(kNobody, kNobody, kNobody) != 0)) {
      ::_exit(77);
    }
    std::string failures = body();
    if (::write(pipe_fds[1], failures.data(), failures.size()) < 0) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    run.failures.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    run.skipped = true;
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.failures += "\nthe child did not end normally";
  }
  return run;
}

}  // namespace sumbra::testing
