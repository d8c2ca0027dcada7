#pragma once
// A private X server for one test program: Xvfb on a free display number,
// ended when the program ends.
//
// Many servers start and end at once when tests run side by side (and other
// programs on the host may run their own). Left to pick the lowest free
// display number itself, a new server takes the number a server that is
// just ending still cleans up after, and loses its socket to that clean-up:
// clients then cannot connect. So each server gets a random number from a
// wide range, and counts as started only once a client has connected to it
// and found its screen; a server that fails that is replaced by a new one.
// The server never resets: by default an X server starts afresh each time
// its last client leaves, and a client that connects just then (a program
// started right after the connection check, or after another one ended) can
// be refused with "cannot open display".
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <cstdlib>
#include <string>
#include <thread>

struct XvfbServer {
  pid_t pid = -1;
  std::string display;
  std::string error;  // why start() failed

  // false (with the reason in error) when no server could be started within
  // a few tries.
  bool start() {
    for (int attempt = 0; attempt < 8; attempt++) {
      if (start_once()) return true;
      stop();
    }
    return false;
  }

  ~XvfbServer() { stop(); }

 private:
  bool start_once() {
    static std::mt19937 random(std::random_device{}() ^ unsigned(getpid()));
    const std::string wanted = ":" + std::to_string(1000 + random() % 30000);
    int fds[2];
    if (pipe(fds) != 0) return fail("pipe failed");
    pid = fork();
    if (pid < 0) return fail("fork failed");
    if (pid == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", wanted.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24",
             "-nolisten", "tcp", "-noreset", (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it listens.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (number.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{fds[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) break;
      char buf[32];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, (size_t)n);
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) return fail("Xvfb on " + wanted + " did not start within 30 s");
    display = ":" + number;
    // A client must reach this very server and find its 1280 x 800 screen.
    for (int i = 0; i < 50; i++) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return fail("Xvfb on " + display + " ended");
      }
      const std::string cmd =
          "DISPLAY=" + display + " timeout -k 2 10 xdotool getdisplaygeometry 2>/dev/null";
      std::string out;
      if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[64];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
      }
      if (out == "1280 800\n") {
        setenv("DISPLAY", display.c_str(), 1);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return fail("no client could connect to Xvfb on " + display);
  }

  bool fail(const std::string& why) {
    error = why;
    std::fprintf(stderr, "XvfbServer: %s\n", why.c_str());
    return false;
  }

  // SIGTERM, then SIGKILL when the server has not ended within five seconds.
  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; i++) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
};
