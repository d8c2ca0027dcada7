// Saving the tape in the datasette as a TAP file.
#include <vector>

#include "core/machine/machine.h"
#include "core/tape/tape.h"
#include "frontend/frontend.h"
#include "frontend/messages.h"
#include "frontend/shell.h"

void frontend_save_tape() {
  const Machine* m = frontend_machine();
  if (!m->tape.inserted) return;
  const auto chosen = shell_choose_file(DIALOG_TAPES, true, message_text(25), "", "tap");
  if (!chosen) return;
  std::vector<u8> bytes;
  const int saved = tape_save(m, &bytes);
  if (saved == TAPE_SAVE_NONE) {
    frontend_show_problem(SHELL_ERROR, 74, *chosen);
    return;
  }
  const std::string problem = frontend_write_file(*chosen, bytes.data(), bytes.size());
  if (!problem.empty()) {
    frontend_show_problem(SHELL_ERROR, 74, *chosen + ": " + problem);
    return;
  }
  // Written, but not all the program recorded is in it.
  if (saved == TAPE_SAVE_TRUNCATED) shell_message(SHELL_WARNING, TAPE_FULL_TEXT);
}
