// A Samba server of the test's own, sharing one folder, and its command-line client, to see
// what a Windows PC on that share would see of the files the program writes, and the other
// way round. The server keeps everything (settings, locks, state, passwords, logs) in a
// temporary folder, listens on 127.0.0.1 at a free port only, runs in a session of its own and
// is stopped by its pid. The share takes guests as the user the tests run as, so it needs no
// password database and works for root and an ordinary user alike.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sumbra::testing {

// What smbclient's allinfo says of one name.
struct SambaInfo {
  std::string create_time;  // as shown, "Sat Feb  3 04:05:06 2001 UTC"
  std::string attributes;   // the letters, "RHSA", or "" for a file with none
  int attribute_bits = -1;  // the number shown beside them
};

class SambaServer {
 public:
  // The programs, or empty when they are not installed.
  static std::string Smbd() { return FindProgram("smbd"); }
  static std::string Smbclient() { return FindProgram("smbclient"); }
  // Why the tests that need a server cannot run here, or empty when they can.
  static std::string Missing() {
    if (Smbd().empty() || Smbclient().empty()) {
      return "smbd or smbclient is not installed (Debian: apt-get install samba smbclient); "
             "the tests against a real Samba server are skipped";
    }
    return "";
  }

  // Starts the server for share; Problem() says why when it did not start.
  explicit SambaServer(const std::filesystem::path& share) {
    if (!(problem_ = Missing()).empty()) return;
    MakeHome();
    // A port found free can be taken by another test before the server binds it; the server
    // then gives up, and another port is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreePort();
      WriteConfig(share);
      if (Start()) return;
    }
  }
  ~SambaServer() {
    Stop();
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }
  SambaServer(const SambaServer&) = delete;
  SambaServer& operator=(const SambaServer&) = delete;

  const std::string& Problem() const { return problem_; }

  // Runs smbclient's commands (separated by ';') on the share; its exit code and output. Its
  // times are read and shown in UTC.
  struct ClientRun {
    int exit_code = -1;
    std::string output;
  };
  ClientRun Client(const std::string& commands) const {
    const std::filesystem::path out = home_ / "client.out";
    std::vector<std::string> args = {Smbclient(),
                                     "-s",
                                     (home_ / "smb.conf").string(),
                                     "-p",
                                     std::to_string(port_),
                                     "-N",
                                     "//127.0.0.1/share",
                                     "-c",
                                     commands};
    ClientRun run;
    pid_t pid = Spawn(args, out, false);
    if (pid < 0) return run;
    run.exit_code = WaitFor(pid, std::chrono::seconds(30));
    if (run.exit_code == -2) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    std::ifstream in(out, std::ios::binary);
    run.output = std::string(std::istreambuf_iterator<char>(in), {});
    return run;
  }

  // allinfo of one name of the share; nothing when smbclient could not say.
  std::optional<SambaInfo> Info(const std::string& name) const {
    ClientRun run = Client("allinfo \"" + name + "\"");
    if (run.exit_code != 0) return std::nullopt;
    SambaInfo info;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("create_time:", 0) == 0) {
        info.create_time = line.substr(line.find_first_not_of(' ', 12));
      } else if (line.rfind("attributes:", 0) == 0) {
        // "attributes: RHSA (27)", "attributes:  (80)"
        std::size_t open = line.find('(');
        if (open == std::string::npos) return std::nullopt;
        std::string letters = line.substr(11, open - 11);
        letters.erase(0, letters.find_first_not_of(' '));
        letters.erase(letters.find_last_not_of(' ') + 1);
        info.attributes = letters;
        info.attribute_bits = static_cast<int>(std::strtol(line.c_str() + open + 1, nullptr, 16));
      }
    }
    if (info.create_time.empty() || info.attribute_bits < 0) return std::nullopt;
    return info;
  }

  // The server's log, for a failure message.
  std::string Log() const {
    std::ifstream in(home_ / "smbd.out", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static std::string FindProgram(const std::string& name) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // smbd lives in sbin, which an ordinary user's PATH may lack.
    path += ":/usr/sbin:/sbin";
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
      if (folder.empty()) continue;
      std::string candidate = folder + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
  }

  void MakeHome() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path home =
          std::filesystem::temp_directory_path() / ("sumbra-smbd-" + std::to_string(random()));
      if (std::filesystem::create_directory(home)) {
        home_ = home;
        break;
      }
    }
    for (const char* folder : {"lock", "state", "cache", "private", "pid", "ncalrpc", "log"}) {
      std::filesystem::create_directories(home_ / folder);
    }
  }

  static int FreePort() {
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

  static bool Answers(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }

  void WriteConfig(const std::filesystem::path& share) const {
    const passwd* user = ::getpwuid(::geteuid());
    const std::string home = home_.string();
    std::ofstream config(home_ / "smb.conf");
    config << "[global]\n"
           << "  server role = standalone server\n"
           << "  interfaces = 127.0.0.1\n"
           << "  bind interfaces only = yes\n"
           << "  smb ports = " << port_ << "\n"
           << "  disable netbios = yes\n"
           << "  lock directory = " << home << "/lock\n"
           << "  state directory = " << home << "/state\n"
           << "  cache directory = " << home << "/cache\n"
           << "  private dir = " << home << "/private\n"
           << "  pid directory = " << home << "/pid\n"
           << "  ncalrpc dir = " << home << "/ncalrpc\n"
           << "  log file = " << home << "/log/log.%m\n"
           << "  map to guest = Bad User\n"
           << "  guest account = " << (user ? user->pw_name : "nobody") << "\n"
           << "  load printers = no\n"
           << "  printing = bsd\n"
           << "  printcap name = /dev/null\n"
           << "  disable spoolss = yes\n"
           << "[share]\n"
           << "  path = " << share.string() << "\n"
           << "  read only = no\n"
           << "  guest ok = yes\n"
           << "  store dos attributes = yes\n";
  }

  // Starts the server and waits until it answers; false when it gave up or never answered.
  bool Start() {
    // The server's helpers outlive it by a moment; they are to be reaped by us, not left to a
    // system whose first process may never reap them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid_ = Spawn({Smbd(), "-F", "--no-process-group", "--debug-stdout", "-d", "1", "-s",
                  (home_ / "smb.conf").string()},
                 home_ / "smbd.out", true);
    if (pid_ < 0) {
      problem_ = "smbd could not be started";
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        problem_ = "smbd ended at its start:\n" + Log();
        return false;
      }
      if (Answers(port_)) {
        problem_.clear();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    problem_ = "smbd did not answer within 20 seconds:\n" + Log();
    Stop();
    return false;
  }

  // The server and the processes it started share its session: all of them are told to end,
  // and whatever is left once the server has ended is killed. The server is reaped only then:
  // until it is, its pid (the session's number) cannot be given to another process. Its
  // helpers come to us when it ends (see Start), so they are reaped here too.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    siginfo_t info{};
    while (std::chrono::steady_clock::now() < deadline) {
      info.si_pid = 0;
      if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid == pid_) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(-pid_, SIGKILL);
    while (::waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
    }
    pid_ = -1;
  }

  // Starts a program with stdout and stderr into output, stdin from /dev/null, in a session
  // of its own when asked, and with local time in UTC; its pid, or -1.
  static pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& output,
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

  // The child's exit code; -1 when it did not exit normally, -2 when it is still running
  // after the wait.
  static int WaitFor(pid_t pid, std::chrono::seconds limit) {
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

  std::filesystem::path home_;
  std::string problem_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace sumbra::testing
