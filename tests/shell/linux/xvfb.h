#pragma once
// A private X server for one test program: Xvfb on a free display number,
// ended when the program ends.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

struct XvfbServer {
  pid_t pid = -1;
  std::string display;

  // false when Xvfb cannot be started.
  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
             "tcp", (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    char buf[32];
    std::string number;
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
      number.append(buf, (size_t)n);
      if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) return false;
    display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    return true;
  }

  ~XvfbServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};
