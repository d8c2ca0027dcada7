// A stand-in for libpulse-simple with the same three entry points: it keeps
// what the program asked for and the blocks it wrote, and refuses writes
// after a set number so the end of the audio thread can be seen.
#include "tests/shell/linux/fake_pulse.h"

#include "shell/linux/audio.h"

#include <unistd.h>

#include <cstddef>
#include <cstring>

extern "C" {

FakePulse fake_pulse;

void* pa_simple_new(const char* server, const char* name, int dir, const char* dev,
                    const char* stream_name, const PulseSampleSpec* ss, const void* map,
                    const PulseBufferAttr* attr, int* error) {
  std::lock_guard<std::mutex> g(fake_pulse.lock);
  fake_pulse.server_given = server != nullptr;
  fake_pulse.device_given = dev != nullptr;
  fake_pulse.map_given = map != nullptr;
  fake_pulse.app_name = name ? name : "";
  fake_pulse.stream_name = stream_name ? stream_name : "";
  fake_pulse.direction = dir;
  fake_pulse.format = ss->format;
  fake_pulse.rate = ss->rate;
  fake_pulse.channels = ss->channels;
  if (attr) {
    const uint32_t a[5] = {attr->maxlength, attr->tlength, attr->prebuf, attr->minreq,
                           attr->fragsize};
    std::memcpy(fake_pulse.attr, a, sizeof fake_pulse.attr);
  }
  if (error) *error = 0;
  return &fake_pulse;
}

int pa_simple_write(void*, const void* data, size_t bytes, int* error) {
  // A server takes a block at a time; a short wait keeps the thread from
  // spinning.
  usleep(200);
  std::lock_guard<std::mutex> g(fake_pulse.lock);
  if (fake_pulse.fail_after >= 0 && (int)fake_pulse.blocks.size() >= fake_pulse.fail_after) {
    if (error) *error = 1;
    return -1;
  }
  const int16_t* s = static_cast<const int16_t*>(data);
  fake_pulse.blocks.emplace_back(s, s + bytes / 2);
  return 0;
}

void pa_simple_free(void*) { fake_pulse.freed++; }
}
