#pragma once
// What the windowless shell tells its main loop, and how it labels messages.

// Whether the front end asked to end the run.
bool headless_shell_quit_requested();

// While on, a warning is printed as an error: a file the front end refuses
// with a warning ends a headless run.
void headless_shell_set_warnings_are_errors(bool on);
