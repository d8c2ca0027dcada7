/*
 * Runs the machine frame by frame, passes its sound to the shell and keeps the status line,
 * warnings and mouse cursor up to date. frontend_run_frame counts silent frames, and
 * frontend_turbo_wanted uses that count to decide whether to run faster. frontend_after_frames
 * turns changes in the machine into messages. The state lies in the shared FrontEnd and Machine; a
 * status text stays until frontend_expire_status finds its time passed.
 */
#include "core/machine/kernal.h"
#include "core/machine/machine.h"
#include "core/sid/sid.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/shell.h"

void frontend_run_frame(bool play_audio) {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  machine_run_frame(m);
  if (machine_sound_active(m))
    fe->silence_frames = 0;
  else if (fe->silence_frames < SILENCE_FRAMES_MAX)
    fe->silence_frames++;

  // Fixed buffer: the frame step allocates nothing.
  static i16 block[AUDIO_BLOCK];
  const bool to_output = play_audio && shell_audio_open();
  for (;;) {
    // The sound is read until none is left even when it is not played, so old samples do not wait
    // for a later frame.
    const int n = sid_audio_read(m, block, AUDIO_BLOCK);
    if (n <= 0) break;
    if (to_output) shell_audio_write(block, n);
  }
}

bool frontend_turbo_rule(bool max_speed, bool auto_warp, bool drive_motor, int silence_frames) {
  // The count stops at SILENCE_FRAMES_MAX, so warp needs a full run of silent frames; one frame
  // with sound sets it to 0 and the wait starts again.
  return max_speed || (auto_warp && drive_motor && silence_frames >= SILENCE_FRAMES_MAX);
}

bool frontend_turbo_wanted() {
  const FrontEnd* fe = frontend();
  // The drive motor and the tape are asked only when they can matter. A
  // tape turns at the C64's pace whatever the host does, so loading from it
  // speeds up as a disk does.
  Machine* m = frontend_machine();
  const bool motor = fe->auto_warp && (drive_motor_on(m) || tape_motor_running(m));
  return frontend_turbo_rule(fe->max_speed, fe->auto_warp, motor, fe->silence_frames);
}

const char* const TAPE_FULL_TEXT =
    "The tape is full: recording has stopped, and what the program saved after that point "
    "is not on the tape.";

void frontend_after_frames() {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  // A SAVE the disk refused: the program was told nothing, as on the real
  // drive; the status line says what the drive would have said.
  if (m->trap_dos_error != 0) {
    fe->status_text = std::string("SAVE: ") + dos_error_text(m->trap_dos_error);
    fe->status_expiry = shell_now_ms() + 8000;
    m->trap_dos_error = 0;
  }
  const bool seen = machine_pot_read_seen(m);
  // Acting on the change alone shows the status once, not after each frame; the tape warning below
  // works the same way.
  if (seen != fe->second_fire_seen) {
    fe->second_fire_seen = seen;
    if (seen && fe->keyboard_joystick) frontend_show_status(5000);
  }
  const bool full = m->tape.full != 0;
  if (full != fe->tape_full_seen) {
    fe->tape_full_seen = full;
    if (full) shell_message(SHELL_WARNING, TAPE_FULL_TEXT);
  }
  shell_redraw();
}

u64 frontend_frame_period(u64 units_per_second) {
  FrontEnd* fe = frontend();
  // 0 means not yet worked out. The result is kept in the caller's units, so callers must agree on
  // them: 1000000 units at a rate of 50 give 20000.
  if (fe->frame_period == 0) {
    const double rate = machine_frame_rate(frontend_machine());
    fe->frame_period = rate > 0 ? u64(double(units_per_second) / rate) : units_per_second / 50;
  }
  return fe->frame_period;
}

void frontend_show_status(u64 duration_ms) {
  FrontEnd* fe = frontend();
  if (fe->keyboard_joystick) {
    fe->status_text = message_with_number(60, fe->joystick_port);
    if (machine_pot_read_seen(frontend_machine())) {
      fe->status_text += '\n';
      fe->status_text += message_with_text(62, shell_key_name(fe->keys[KEY_FIRE2]));
    }
  } else {
    fe->status_text = message_text(61);
  }
  fe->status_expiry = shell_now_ms() + duration_ms;
  shell_redraw();
}

void frontend_expire_status() {
  FrontEnd* fe = frontend();
  if (fe->status_text.empty() || shell_now_ms() < fe->status_expiry) return;
  fe->status_text.clear();
  shell_redraw();
}

bool frontend_cursor_should_hide(bool fullscreen, bool window_active, u64 now_ms,
                                 u64 last_activity_ms) {
  // The times are unsigned: without the first comparison, activity later than now_ms would wrap to
  // a huge difference and hide the cursor.
  return fullscreen && window_active && now_ms > last_activity_ms &&
         now_ms - last_activity_ms > CURSOR_HIDE_MS;
}

void frontend_update_cursor() {
  FrontEnd* fe = frontend();
  const bool hide = frontend_cursor_should_hide(fe->fullscreen, shell_window_active(),
                                                shell_now_ms(), fe->last_mouse_ms);
  if (hide == fe->cursor_hidden) return;
  fe->cursor_hidden = hide;
  shell_set_cursor_hidden(hide);
}

void frontend_mouse_activity() {
  frontend()->last_mouse_ms = shell_now_ms();
  frontend_update_cursor();
}

u32 frontend_drive_status() { return drive_status(frontend_machine()); }
