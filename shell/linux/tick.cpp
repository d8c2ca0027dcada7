// The 2 ms emulation tick on the GTK main thread.
#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/input.h"
#include "shell/linux/linux_shell.h"
#include "shell/linux/pacing.h"

namespace {

constexpr int TURBO_FRAMES_PER_TICK = 8;

int run_frames() {
  AudioOutput* a = linux_audio();
  if (frontend_turbo_wanted()) {
    for (int i = 0; i < TURBO_FRAMES_PER_TICK; i++) frontend_run_frame(false);
    return TURBO_FRAMES_PER_TICK;
  }
  // Once the server has refused a write the ring never drains: the clock
  // takes over the pacing.
  if (audio_active(a) && !a->thread_ended.load(std::memory_order_acquire)) {
    int n = 0;
    while (audio_wants_frame(playback_count(&a->ring), n)) {
      frontend_run_frame(true);
      n++;
    }
    return n;
  }
  FrontEnd* fe = frontend();
  const u64 period = frontend_frame_period(1000000);
  const int due = clock_frames_due((u64)g_get_monotonic_time(), &fe->pace_deadline, period);
  for (int i = 0; i < due; i++) frontend_run_frame(false);
  return due;
}

}  // namespace

gboolean linux_tick(gpointer) {
  LinuxShell* sh = linux_shell();
  frontend_update_cursor();
  joysticks_poll(&sh->joysticks, (u64)g_get_monotonic_time());
  frontend_expire_status();
  FrontEnd* fe = frontend();
  if (fe->paused || !frontend_machine()->roms_loaded) return G_SOURCE_CONTINUE;
  frontend_frame_period(1000000);
  frontend_port_value(joysticks_bits(&sh->joysticks));
  if (run_frames() > 0) frontend_after_frames();
  return G_SOURCE_CONTINUE;
}
