// A thread that takes no signal: a program that handles its signals on one thread (the
// command line's Ctrl-C) keeps doing so, and a worker's system call is never cut short by a
// handler running on it.
#pragma once

#include <thread>
#include <utility>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace sumbra::platform {

// Starts body on a new thread with every signal blocked; throws std::system_error as
// std::thread does when no thread can be started.
template <typename Body>
std::thread StartQuietThread(Body&& body) {
#ifdef _WIN32
  return std::thread(std::forward<Body>(body));
#else
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  struct Restore {
    sigset_t* old;
    ~Restore() { pthread_sigmask(SIG_SETMASK, old, nullptr); }
  } restore{&old};
  return std::thread(std::forward<Body>(body));
#endif
}

}  // namespace sumbra::platform
