#pragma once
// What the stand-in sound library saw (see fake_pulse.cpp).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct FakePulse {
  std::mutex lock;
  std::string app_name, stream_name;
  int direction = -1;
  int format = -1;
  uint32_t rate = 0;
  uint8_t channels = 0;
  uint32_t attr[5] = {};
  bool server_given = false, device_given = false, map_given = false;
  std::vector<std::vector<int16_t>> blocks;
  int fail_after = -1;  // writes that succeed before one fails; -1 never
  std::atomic<int> freed{0};
};

