// A Samba server of the test's own, sharing one folder, and its command-line client, to see
// what a Windows PC on that share would see of the files the program writes, and the other
// way round. The server keeps everything (settings, locks, state, passwords, logs) in a
// temporary folder, listens on 127.0.0.1 at a free port only, runs in a session of its own and
// is stopped by its pid. The share takes guests as the user the tests run as, so it needs no
// password database and works for root and an ordinary user alike.
#pragma once

#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/server_process.h"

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
  static std::string Smbd() { return server_process::FindProgram("smbd"); }
  static std::string Smbclient() { return server_process::FindProgram("smbclient"); }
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
      port_ = server_process::FreePort();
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
    pid_t pid = server_process::Spawn(args, out, false);
    if (pid < 0) return run;
    run.exit_code = server_process::WaitFor(pid, std::chrono::seconds(30));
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
  void MakeHome() {
    home_ = server_process::MakeTempHome("sumbra-smbd-");
    for (const char* folder : {"lock", "state", "cache", "private", "pid", "ncalrpc", "log"}) {
      std::filesystem::create_directories(home_ / folder);
    }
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
    pid_ = server_process::Spawn({Smbd(), "-F", "--no-process-group", "--debug-stdout", "-d", "1",
                                  "-s", (home_ / "smb.conf").string()},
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
      if (server_process::ListensOn(pid_, port_)) {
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

  std::filesystem::path home_;
  std::string problem_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace sumbra::testing
