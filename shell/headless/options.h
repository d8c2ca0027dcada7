#pragma once
// Command line of vyn-headless.
#include <cstdint>
#include <string>

struct HeadlessOptions {
  std::string roms;           // empty: the ROM search
  std::string settings;       // empty: no settings file at all
  std::string file;           // empty: start to the BASIC prompt
  // -1 where the option was not given: the settings decide.
  int model = -1;             // MODEL_PAL, MODEL_NTSC, MODEL_NTSC_OLD
  int new_vic = -1;
  int new_cia = -1;
  int sid_8580 = -1;
  bool no_true_drive = false;
  int reu_kb = -1;            // -1: the settings decide
  int georam_kb = -1;
  bool autostart = true;
  std::uint64_t limit_cycles = 0; // 0: none
  std::uint64_t limit_frames = 0; // 0: none
  bool debug_cart = false;
  std::string mount_crt;      // a cartridge attached before FILE is opened
  bool has_freeze_frame = false;
  std::uint64_t freeze_frame = 0; // the freeze button after this many frames
  std::string save_crt;       // the cartridge written as a CRT file at exit
  std::string screenshot;
  std::string audio;
  bool screen_text = false;
  bool has_type = false;
  std::string type;           // "\n" already turned into a line feed
  bool bench = false;
  std::string mount_tap;      // a tape put in the deck without autostart
  bool tape_record = false;   // RECORD (with PLAY) pressed at the start
  std::string snapshot;       // the machine written as a snapshot at exit
  std::string save_tape;      // the tape written as a TAP file at exit
  std::string mount_disk;     // a disk put in drive 8 without autostart
  int mount_disk_count = 0;   // --mount-* options given: one drive, one disk
  std::string save_disk;      // the disk written at exit, in its extension's form
  int save_disk_form = 0;     // the disk_export form: 1 D64, 2 G64, 3 D81
  bool help = false;
  bool version = false;
};

// Fills opts from argv; on wrong usage returns false with a message in error.
bool headless_parse_options(int argc, char** argv, HeadlessOptions* opts, std::string* error);

// The --help text, made from the option table.
std::string headless_usage();
