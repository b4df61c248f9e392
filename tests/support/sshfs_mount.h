// An SSH server of the test's own and a FUSE mount of one of its folders over SFTP: the network
// mount of a user who reaches a server's folders through sshfs. The server has its own host key,
// takes only the test's own user key, listens on 127.0.0.1 at a free port and keeps everything
// in a temporary folder; both it and the mount's program run in sessions of their own and are
// stopped by their pids. Dropping the server mid-operation is what a network failure does to
// the mount: its program then ends, and the mount goes with it.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/server_process.h"

namespace sumbra::testing {

class SshServer {
 public:
  // Why the tests that need a server and a mount cannot run here, or empty when they can.
  static std::string Missing() {
    for (const char* program : {"sshd", "ssh", "ssh-keygen", "sshfs", "fusermount3"}) {
      if (server_process::FindProgram(program).empty()) {
        return std::string(program) +
               " is not installed (Debian: apt-get install openssh-server openssh-client sshfs "
               "fuse3); the tests on a network mount are skipped";
      }
    }
    int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
      return "FUSE cannot be mounted here (/dev/fuse: " + std::string(std::strerror(errno)) +
             "); the tests on a network mount are skipped";
    }
    ::close(fuse);
    return "";
  }

  SshServer() {
    if (!(problem_ = Missing()).empty()) return;
    home_ = server_process::MakeTempHome("sumbra-sshd-");
    const passwd* user = ::getpwuid(::geteuid());
    user_ = user ? user->pw_name : "root";
    if (!MakeKeys()) return;
    // sshd started by root insists on the folder its unprivileged helpers are shut into; the
    // system's own service start makes it, and a machine that never ran the service lacks it.
    if (::geteuid() == 0) ::mkdir("/run/sshd", 0755);
    // The server's helpers are to be reaped by us when it is killed (see Drop).
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = server_process::FreePort();
      WriteConfig();
      if (Start()) return;
    }
  }
  ~SshServer() {
    Drop();
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  const std::string& Problem() const { return problem_; }
  int Port() const { return port_; }
  const std::string& User() const { return user_; }
  // The client's settings: our key, the server's key as the only known one, never a question.
  std::filesystem::path ClientConfig() const { return home_ / "ssh_config"; }
  std::string Log() const { return server_process::ReadText(home_ / "sshd.out"); }

  // Kills the server and every process it started for its connections (each in a session of
  // its own, so no signal to its group reaches them), by their pids, and reaps them: every
  // connection drops at once, as when the network goes.
  void Drop() {
    if (pid_ <= 0) return;
    std::vector<pid_t> pids = server_process::Descendants(pid_);
    pids.push_back(pid_);
    for (pid_t pid : pids) ::kill(pid, SIGKILL);
    // A killed helper comes to us once its parent is gone; one its parent reaped first is gone
    // from /proc.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pids.empty() && std::chrono::steady_clock::now() < deadline) {
      for (auto it = pids.begin(); it != pids.end();) {
        const pid_t reaped = ::waitpid(*it, nullptr, WNOHANG);
        const bool gone =
            reaped == *it || (reaped < 0 && errno == ECHILD &&
                              !std::filesystem::exists("/proc/" + std::to_string(*it)));
        it = gone ? pids.erase(it) : it + 1;
      }
      if (!pids.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
  }

 private:
  bool MakeKeys() {
    for (const char* key : {"host_key", "user_key"}) {
      if (server_process::Run({server_process::FindProgram("ssh-keygen"), "-q", "-t", "ed25519",
                               "-N", "", "-f", (home_ / key).string()},
                              home_ / "keygen.out", std::chrono::seconds(30)) != 0) {
        problem_ = "ssh-keygen failed: " + server_process::ReadText(home_ / "keygen.out");
        return false;
      }
    }
    std::filesystem::copy_file(home_ / "user_key.pub", home_ / "authorized_keys");
    return true;
  }

  void WriteConfig() const {
    const std::string home = home_.string();
    std::ofstream server(home_ / "sshd_config");
    server << "ListenAddress 127.0.0.1\n"
           << "Port " << port_ << "\n"
           << "HostKey " << home << "/host_key\n"
           << "AuthorizedKeysFile " << home << "/authorized_keys\n"
           << "AllowUsers " << user_ << "\n"
           << "PidFile none\n"
           // The temporary folder's parents are not the user's to vouch for.
           << "StrictModes no\n"
           << "AuthenticationMethods publickey\n"
           << "PasswordAuthentication no\n"
           << "KbdInteractiveAuthentication no\n"
           << "PermitRootLogin prohibit-password\n"
           << "UsePAM no\n"
           << "X11Forwarding no\n"
           << "Subsystem sftp internal-sftp\n";
    std::ifstream host_key_text(home_ / "host_key.pub");
    std::string type;
    std::string key;
    host_key_text >> type >> key;
    std::ofstream known(home_ / "known_hosts");
    known << "[127.0.0.1]:" << port_ << " " << type << " " << key << "\n";
    std::ofstream client(home_ / "ssh_config");
    client << "Host *\n"
           << "  IdentityFile " << home << "/user_key\n"
           << "  IdentitiesOnly yes\n"
           << "  UserKnownHostsFile " << home << "/known_hosts\n"
           << "  GlobalKnownHostsFile /dev/null\n"
           << "  StrictHostKeyChecking yes\n"
           << "  BatchMode yes\n"
           << "  ConnectTimeout 10\n";
  }

  // Starts the server and waits until it answers; false when it gave up or never answered.
  bool Start() {
    pid_ = server_process::Spawn(
        {server_process::FindProgram("sshd"), "-D", "-e", "-f", (home_ / "sshd_config").string()},
        home_ / "sshd.out", true);
    if (pid_ < 0) {
      problem_ = "sshd could not be started";
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        problem_ = "sshd ended at its start:\n" + Log();
        return false;
      }
      if (server_process::ListensOn(pid_, port_)) {
        problem_.clear();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    problem_ = "sshd did not answer within 20 seconds:\n" + Log();
    Drop();
    return false;
  }

  std::filesystem::path home_;
  std::string problem_;
  std::string user_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// The server's folder remote mounted at mount_point (an empty folder) until Unmount or the end
// of its owner.
class SshfsMount {
 public:
  SshfsMount(const SshServer& server, const std::filesystem::path& remote,
             const std::filesystem::path& mount_point)
      : mount_point_(mount_point) {
    if (!server.Problem().empty()) {
      problem_ = server.Problem();
      return;
    }
    log_ = server_process::MakeTempHome("sumbra-sshfs-");
    // In the foreground, so the pid is the mount's program; no cache of folders, so what the
    // test writes on the server's side is what the mount shows.
    pid_ = server_process::Spawn(
        {server_process::FindProgram("sshfs"), "-f", "-F", server.ClientConfig().string(), "-p",
         std::to_string(server.Port()), "-o", "dir_cache=no",
         server.User() + "@127.0.0.1:" + remote.string(), mount_point.string()},
        log_ / "sshfs.out", true);
    if (pid_ < 0) {
      problem_ = "sshfs could not be started";
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Mounted()) {
        // A mount whose login failed is there only until its program gives up.
        struct stat root {};
        if (::stat(mount_point.c_str(), &root) == 0) return;
        problem_ = "the mount does not answer (" + std::string(std::strerror(errno)) + "):\n" +
                   Log() + "\nsshd:\n" + server.Log();
        Unmount();
        return;
      }
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        problem_ = "sshfs ended before it mounted:\n" + Log() + "\nsshd:\n" + server.Log();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    problem_ = "sshfs did not mount within 20 seconds:\n" + Log();
    Unmount();
  }
  ~SshfsMount() {
    Unmount();
    std::error_code ec;
    if (!log_.empty()) std::filesystem::remove_all(log_, ec);
  }
  SshfsMount(const SshfsMount&) = delete;
  SshfsMount& operator=(const SshfsMount&) = delete;

  const std::string& Problem() const { return problem_; }
  std::string Log() const { return server_process::ReadText(log_ / "sshfs.out"); }

  // Whether the mount point has a mount of sshfs now.
  bool Mounted() const {
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
      // "id parent dev root mount-point options ... - type source options"
      std::istringstream fields(line);
      std::string id, parent, dev, root, point;
      fields >> id >> parent >> dev >> root >> point;
      const std::size_t dash = line.find(" - ");
      if (point == mount_point_.string() && dash != std::string::npos &&
          line.compare(dash + 3, 11, "fuse.sshfs ") == 0) {
        return true;
      }
    }
    return false;
  }

  // Unmounts (the lazy way when the mount is busy or its program hangs) and stops the mount's
  // program and the ssh client it started, by its pid, which leads their session.
  void Unmount() {
    if (Mounted()) {
      server_process::Run({server_process::FindProgram("fusermount3"), "-u", mount_point_.string()},
                          log_ / "fusermount.out", std::chrono::seconds(10));
      if (Mounted()) ::umount2(mount_point_.c_str(), MNT_DETACH);
    }
    if (pid_ <= 0) return;
    if (server_process::WaitFor(pid_, std::chrono::seconds(5)) == -2) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::kill(-pid_, SIGKILL);
    while (::waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  std::filesystem::path mount_point_;
  std::filesystem::path log_;
  std::string problem_;
  pid_t pid_ = -1;
};

}  // namespace sumbra::testing
