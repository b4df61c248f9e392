// What the fixtures of real servers started by the tests share: programs found where they are
// installed, a temporary folder of their own, a free port on 127.0.0.1, and child processes
// started with their output into a file, waited for with a limit and stopped by their pid.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sumbra::testing::server_process {

// The program's path, or empty when it is not installed. Servers live in sbin, which an
// ordinary user's PATH may lack.
inline std::string FindProgram(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin";
  std::istringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A new folder of the system's temporary folder, named prefix and a random number.
inline std::filesystem::path MakeTempHome(const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
    if (std::filesystem::create_directory(home)) return home;
  }
  return {};
}

inline int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Starts a program with stdout and stderr into output, stdin from /dev/null, in a session of
// its own when asked, and with local time in UTC; its pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& output,
                   bool own_session) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** entry = environ; *entry; ++entry) {
    if (std::string(*entry).rfind("TZ=", 0) != 0) env_text.emplace_back(*entry);
  }
  env_text.emplace_back("TZ=UTC");
  std::vector<char*> env;
  for (std::string& entry : env_text) env.push_back(entry.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (own_session) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), env.data()) != 0) {
    pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The child's exit code; -1 when it did not exit normally, -2 when it is still running after
// the wait.
inline int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Runs a program to its end, killed when it takes longer than limit; its exit code as WaitFor
// gives it.
inline int Run(const std::vector<std::string>& args, const std::filesystem::path& output,
               std::chrono::milliseconds limit) {
  pid_t pid = Spawn(args, output, false);
  if (pid < 0) return -1;
  int exit_code = WaitFor(pid, limit);
  if (exit_code == -2) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return exit_code;
}

// The whole of a file, or as much of it as could be read. A file of /proc goes with its process,
// even between its opening and its reading; a stream would throw then, so it is read plainly.
inline std::string ReadText(const std::filesystem::path& file) {
  std::string text;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// The pids of every process started by pid, its children's children too, as /proc shows them
// now.
inline std::vector<pid_t> Descendants(pid_t pid) {
  std::vector<std::pair<pid_t, pid_t>> parents;  // (process, its parent)
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      const pid_t process = static_cast<pid_t>(std::atoi(entry->d_name));
      if (process <= 0) continue;
      // "pid (name) state ppid ...": the name may hold anything, so read from its last ')'.
      std::string stat = ReadText(std::filesystem::path("/proc") / entry->d_name / "stat");
      std::size_t close = stat.rfind(')');
      if (close == std::string::npos || close + 4 >= stat.size()) continue;
      parents.emplace_back(process, static_cast<pid_t>(std::atoi(stat.c_str() + close + 4)));
    }
    ::closedir(proc);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> parents_to_see = {pid};
  while (!parents_to_see.empty()) {
    const pid_t parent = parents_to_see.back();
    parents_to_see.pop_back();
    for (const auto& [process, its_parent] : parents) {
      if (its_parent == parent) {
        found.push_back(process);
        parents_to_see.push_back(process);
      }
    }
  }
  return found;
}

// Whether the server pid, or a process it started, takes the connections on the port of
// 127.0.0.1. That something answers there is not enough: a port found free can be taken by
// another test's server before this one binds it, and that server answers until this one gives
// up. Only the owner of the listening socket says whose server it is.
inline bool ListensOn(pid_t pid, int port) {
  std::vector<std::string> sockets;  // "socket:[inode]" of each listener on the port
  std::istringstream table(ReadText("/proc/net/tcp"));
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    // "sl: local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ..."; the
    // address is the raw network-order value in hex, the port in host order.
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      continue;
    }
    const std::size_t colon = local.find(':');
    if (colon == std::string::npos || state != "0A") continue;  // 0A: listening
    const auto address =
        static_cast<std::uint32_t>(std::strtoul(local.substr(0, colon).c_str(), nullptr, 16));
    const long local_port = std::strtol(local.c_str() + colon + 1, nullptr, 16);
    if (address == htonl(INADDR_LOOPBACK) && local_port == port) {
      sockets.push_back("socket:[" + inode + "]");
    }
  }
  if (sockets.empty()) return false;
  const auto holds_one = [&](pid_t process) {
    std::error_code ec;
    const std::filesystem::path fds = "/proc/" + std::to_string(process) + "/fd";
    for (auto it = std::filesystem::directory_iterator(fds, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      std::error_code closed;  // the descriptor may close while it is looked at
      const std::string target = std::filesystem::read_symlink(it->path(), closed).string();
      if (std::find(sockets.begin(), sockets.end(), target) != sockets.end()) return true;
    }
    return false;
  };
  // The server itself listens, as a rule; a helper it started may hold the socket instead.
  if (holds_one(pid)) return true;
  const std::vector<pid_t> helpers = Descendants(pid);
  return std::any_of(helpers.begin(), helpers.end(), holds_one);
}

}  // namespace sumbra::testing::server_process
