/*
 * Turns the command line into a HeadlessOptions record and builds the help text, both from one
 * table of options. The parser walks the words from left to right, looks each option up by its
 * full name, fetches a value if the row's kind calls for one, and lets the row's function check
 * and store it. Those functions write straight into the caller's record, so for a plain setting
 * given twice the later word wins. Rules that concern several words together are checked once the
 * walk is over. The first error ends the parse with a message and leaves the record partly filled.
 */
#include "shell/headless/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/machine/machine.h"

namespace {

// The first character must be a digit because strtoull would skip leading blanks and accept a
// sign, turning "-1" into a huge number. On failure the target keeps its old value.
bool parse_count(const std::string& text, std::uint64_t* out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  // strtoull sets errno on overflow but never clears it, so an old error would otherwise make a
  // good number look bad.
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  // A number too large for the type sets errno; anything left after the digits, as in "12x", stops
  // the end pointer short of the terminating zero.
  if (errno != 0 || *end != 0) return false;
  *out = v;
  return true;
}

// Shell-style escapes in --type: \n is RETURN, \\ a backslash.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only these two pairs are escapes. Any other backslash, such as the one in "\t" or one at the
    // very end of the text, is kept as it stands.
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
      out += s[i + 1] == 'n' ? '\n' : '\\';
      // The second character is used up too, so a doubled backslash followed by n gives a
      // backslash and the letter n, not a line feed.
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Stores 0 or 1, which stay distinct from the -1 of an option not given. The match is exact, so
// "New" is refused.
bool old_or_new(const std::string& v, int* out) {
  if (v == "old") *out = 0;
  else if (v == "new") *out = 1;
  else return false;
  return true;
}

// Zero is refused because the limit fields use 0 for "no limit".
bool positive_count(const std::string& v, std::uint64_t* out) {
  std::uint64_t n = 0;
  if (!parse_count(v, &n) || n == 0) return false;
  *out = n;
  return true;
}

// A RAM expansion size: "512k", "1m", or a plain number of KB; it must be one
// of the sizes in `allowed`.
bool expansion_size(const std::string& v, std::initializer_list<int> allowed, int* out) {
  // The suffix is cut off and becomes a factor to KB: "1m" leaves "1" with a scale of 1024 and
  // matches 1024, while "512k" and "512" both match 512. A lone "k" leaves no digits and is
  // refused.
  std::string digits = v;
  std::uint64_t scale = 1;
  if (!v.empty() && (v.back() == 'k' || v.back() == 'K' || v.back() == 'm' || v.back() == 'M')) {
    scale = (v.back() == 'm' || v.back() == 'M') ? 1024 : 1;
    digits.pop_back();
  }
  std::uint64_t n = 0;
  // The bound comes before the multiplication below, which could otherwise wrap round in 64 bits
  // and land on an allowed size: 2^54 + 1 with an "m" would come out as 1024.
  if (!parse_count(digits, &n) || n > 16384) return false;
  for (int kb : allowed)
    if (std::uint64_t(kb) == n * scale) {
      *out = kb;
      return true;
    }
  return false;
}

// Shared by all the disk mounting rows. It accepts every name and only counts them; the parser
// refuses a count above one after its loop.
bool mount_disk(HeadlessOptions* o, const std::string& v) {
  o->mount_disk = v;
  o->mount_disk_count += 1;
  return true;
}

// The disk_export form a file name's extension asks for; 0 for none.
int disk_form_of(const std::string& name) {
  // Without this test the subtraction below would wrap for a short name and substr would throw.
  if (name.size() < 4) return 0;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The leading dot is part of the comparison. "GAME.D64" gives 1; "game.p64" gives 0, which the
  // --save-disk row turns into an error.
  return ext == ".d64" ? 1 : ext == ".g64" ? 2 : ext == ".d81" ? 3 : 0;
}

enum OptionKind {
  FLAG,  // no value
  VALUE, // a value, any text (an empty one included)
  PATH,  // a file or folder name: an empty one is wrong usage
};

// One option: its name, what it takes, its help text (lines after the first
// start with '\n') and what it does. apply answers false for a value it
// cannot use.
struct OptionSpec {
  const char* name;
  OptionKind kind;
  const char* value_name; // shown in the help; null for a flag
  const char* help;
  // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
  // comes in through the two arguments.
  bool (*apply)(HeadlessOptions* o, const std::string& value);
};

// The order is the order of the --help text. A new option is one more row.
const OptionSpec OPTIONS[] = {
    {"--roms", PATH, "DIR",
     "folder with the basic, kernal and chargen ROM images,\nor builtin for VYN's own free ROMs "
     "(without it the\nROMs are searched for as the programs do, and\nthe built-in ones run when "
     "none are found)",
     [](HeadlessOptions* o, const std::string& v) { o->roms = v; return true; }},
    {"--settings", PATH, "FILE", "settings file to use (none is read otherwise)",
     [](HeadlessOptions* o, const std::string& v) { o->settings = v; return true; }},
    {"--pal", FLAG, nullptr, "PAL video standard (the default)",
     [](HeadlessOptions* o, const std::string&) { o->model = MODEL_PAL; return true; }},
    {"--ntsc", FLAG, nullptr, "NTSC video standard (6567R8, 65 cycles a line)",
     [](HeadlessOptions* o, const std::string&) { o->model = MODEL_NTSC; return true; }},
    {"--ntsc-old", FLAG, nullptr, "old NTSC video standard (6567R56A, 64 cycles a line)",
     [](HeadlessOptions* o, const std::string&) { o->model = MODEL_NTSC_OLD; return true; }},
    {"--vic", VALUE, "old|new", "VIC-II 6569/6567 or 8565/8562",
     [](HeadlessOptions* o, const std::string& v) { return old_or_new(v, &o->new_vic); }},
    {"--cia", VALUE, "old|new", "CIA 6526 or 6526A",
     [](HeadlessOptions* o, const std::string& v) { return old_or_new(v, &o->new_cia); }},
    {"--c64c", FLAG, nullptr, "the C64C board: new VIC-II and 6526A CIAs",
     [](HeadlessOptions* o, const std::string&) {
       // These are the fields --vic and --cia write, so the order of the words matters: "--c64c
       // --cia old" ends with new_vic 1 and new_cia 0.
       o->new_vic = 1;
       o->new_cia = 1;
       return true;
     }},
    {"--sid", VALUE, "6581|8580", "SID model",
     [](HeadlessOptions* o, const std::string& v) {
       if (v != "6581" && v != "8580") return false;
       o->sid_8580 = v == "8580";
       return true;
     }},
    {"--no-true-drive", FLAG, nullptr, "no drive emulation (disks through the KERNAL traps)",
     [](HeadlessOptions* o, const std::string&) { o->no_true_drive = true; return true; }},
    {"--reu", VALUE, "SIZE", "an REU of 128k, 256k, 512k, 1m, 2m, 4m, 8m or 16m\n(or a size in KB)",
     [](HeadlessOptions* o, const std::string& v) {
       // A size above 16384 KB would need more than a new entry here, since expansion_size refuses
       // larger plain numbers before it looks at the list.
       return expansion_size(v, {128, 256, 512, 1024, 2048, 4096, 8192, 16384}, &o->reu_kb);
     }},
    {"--georam", VALUE, "SIZE", "a GeoRAM of 64k, 128k, 256k, 512k, 1m, 2m or 4m",
     [](HeadlessOptions* o, const std::string& v) {
       return expansion_size(v, {64, 128, 256, 512, 1024, 2048, 4096}, &o->georam_kb);
     }},
    {"--no-autostart", FLAG, nullptr, "attach FILE without resetting and starting it",
     [](HeadlessOptions* o, const std::string&) { o->autostart = false; return true; }},
    {"--limit-cycles", VALUE, "N", "stop after N machine cycles (exit status 1)",
     [](HeadlessOptions* o, const std::string& v) { return positive_count(v, &o->limit_cycles); }},
    {"--limit-frames", VALUE, "N", "stop after N frames (exit status 0)",
     [](HeadlessOptions* o, const std::string& v) { return positive_count(v, &o->limit_frames); }},
    {"--debug-cart", FLAG, nullptr,
     "a write to $D7FF ends the run with that value as\nexit status ($00 pass, $FF fail)",
     [](HeadlessOptions* o, const std::string&) { o->debug_cart = true; return true; }},
    {"--exit-screenshot", PATH, "F", "write the picture as a 384x272 PNG at exit",
     [](HeadlessOptions* o, const std::string& v) { o->screenshot = v; return true; }},
    {"--audio", PATH, "F", "write the sound as a WAV file (44100 Hz, mono, 16-bit)",
     [](HeadlessOptions* o, const std::string& v) { o->audio = v; return true; }},
    {"--screen-text", FLAG, nullptr, "print the text screen at exit",
     [](HeadlessOptions* o, const std::string&) { o->screen_text = true; return true; }},
    {"--type", VALUE, "TEXT", "type TEXT once BASIC waits for input (\\n is RETURN)",
     [](HeadlessOptions* o, const std::string& v) {
       // The flag keeps an empty --type text apart from the option not being given.
       o->has_type = true;
       o->type = unescape(v);
       return true;
     }},
    {"--bench", FLAG, nullptr, "print emulated time, host time and their ratio at exit",
     [](HeadlessOptions* o, const std::string&) { o->bench = true; return true; }},
    {"--mount-tap", PATH, "FILE", "put a TAP file in the datasette without starting it",
     [](HeadlessOptions* o, const std::string& v) { o->mount_tap = v; return true; }},
    {"--tape-record", FLAG, nullptr, "press RECORD at the start (on a blank tape if none)",
     [](HeadlessOptions* o, const std::string&) { o->tape_record = true; return true; }},
    {"--save-tape", PATH, "FILE", "write the tape as a TAP file at exit",
     [](HeadlessOptions* o, const std::string& v) { o->save_tape = v; return true; }},
    {"--mount-d64", PATH, "FILE", "put a disk image in drive 8 without starting it",
     mount_disk},
    {"--mount-g64", PATH, "FILE", "the same for a G64 file", mount_disk},
    {"--mount-p64", PATH, "FILE", "the same for a P64 file", mount_disk},
    {"--mount-d81", PATH, "FILE", "the same for a D81 file", mount_disk},
    {"--save-disk", PATH, "FILE", "write the disk at exit as .d64, .d81 or .g64 (by\nFILE's extension)",
     [](HeadlessOptions* o, const std::string& v) {
       o->save_disk_form = disk_form_of(v);
       o->save_disk = v;
       return o->save_disk_form != 0;
     }},
    {"--snapshot", PATH, "FILE", "write the whole machine as a snapshot at exit\n(a .vyn FILE given to open is loaded and runs on)",
     [](HeadlessOptions* o, const std::string& v) { o->snapshot = v; return true; }},
    {"--mount-crt", PATH, "FILE",
     "attach the CRT cartridge FILE (the machine resets\ninto it) before FILE is opened",
     [](HeadlessOptions* o, const std::string& v) { o->mount_crt = v; return true; }},
    {"--freeze-at-frame", VALUE, "N", "press the cartridge's freeze button after N frames",
     [](HeadlessOptions* o, const std::string& v) {
       // Frame 0 is a valid request, so the number alone cannot show whether the option was given.
       o->has_freeze_frame = true;
       return parse_count(v, &o->freeze_frame);
     }},
    {"--save-crt", PATH, "FILE",
     "write the cartridge, with what was programmed into\nits flash, as a CRT file at exit",
     [](HeadlessOptions* o, const std::string& v) { o->save_crt = v; return true; }},
    {"--version", FLAG, nullptr, "print the program's version and end",
     [](HeadlessOptions* o, const std::string&) { o->version = true; return true; }},
    {"--help", FLAG, nullptr, "this text",
     [](HeadlessOptions* o, const std::string&) { o->help = true; return true; }},
};

// Returns a pointer into the static table, or null for an unknown name. Names must match in full;
// abbreviations are not accepted.
const OptionSpec* find_option(const std::string& name) {
  if (name == "-h") return find_option("--help");
  for (const OptionSpec& s : OPTIONS)
    if (name == s.name) return &s;
  return nullptr;
}

} // namespace

std::string headless_usage() {
  std::string text = "Usage: vyn-headless [options] [--] [FILE]\n"
                     "Runs the C64 without a window and as fast as the host allows, opens FILE\n"
                     "(a program, disk, tape, cartridge or snapshot) and starts it.\n"
                     "\n";
  constexpr std::size_t HELP_COLUMN = 24;
  for (const OptionSpec& s : OPTIONS) {
    std::string head = std::string("  ") + s.name;
    if (s.value_name != nullptr) head += std::string(" ") + s.value_name;
    text += head;
    // At least two blanks separate name and help: a head of 22 characters is padded to 24, one of
    // 23 puts its help on the next line.
    text += head.size() + 1 < HELP_COLUMN ? std::string(HELP_COLUMN - head.size(), ' ')
                                          : "\n" + std::string(HELP_COLUMN, ' ');
    for (const char* c = s.help; *c != 0; ++c) {
      text += *c;
      if (*c == '\n') text += std::string(HELP_COLUMN, ' ');
    }
    text += '\n';
  }
  // The parser handles "--" itself, so it has no row in the table and its help line is written
  // here.
  text += "  --                    the words after it are file names, not options\n"
          "\n"
          "SIGINT and SIGTERM end the run as a limit does: the outputs asked for are\n"
          "written, then the program ends with exit status 130 or 143.\n"
          "\n"
          "Exit status: 0 normal end, 1 cycle limit reached, the value written to\n"
          "$D7FF with --debug-cart, 2 wrong usage, 3 unusable file or ROM folder.\n";
  return text;
}

// Expects a record with its default values, because the single FILE and the disk count are judged
// by what the record already holds. The error text is set only when the result is false. --help
// and --version just set their flags, so a wrong word after them still fails the parse.
bool headless_parse_options(int argc, char** argv, HeadlessOptions* o, std::string* error) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Only the first "--" is a separator; a later one is taken as a file name.
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      // An empty FILE field means none was given, so an empty name would pass unnoticed, even by
      // the test for a second FILE.
      if (arg.empty()) {
        *error = "the FILE name is empty";
        return false;
      }
      if (!o->file.empty()) {
        *error = "only one FILE can be opened";
        return false;
      }
      o->file = arg;
      continue;
    }

    std::string value;
    bool inline_value = false;
    const std::size_t eq = arg.find('=');
    // Splits at the first "=", so "--type=a=b" yields the value "a=b". The name is cut back to the
    // bare option for the lookup and the messages. Words with a single dash are not split.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inline_value = true;
    }
    const OptionSpec* spec = find_option(arg);
    if (spec == nullptr) {
      *error = "unknown option " + arg;
      return false;
    }
    if (spec->kind == FLAG) {
      if (inline_value) {
        *error = arg + " takes no value";
        return false;
      }
    } else if (!inline_value) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      // The next word is taken whatever it looks like, even with a leading dash, and the loop then
      // skips it.
      value = argv[++i];
    }
    // Checked here because the path rows store their text unseen, and an empty path in the record
    // reads as "not given".
    if (spec->kind == PATH && value.empty()) {
      *error = arg + " needs a file name, not an empty one";
      return false;
    }
    if (!spec->apply(o, value)) {
      *error = "invalid value for " + arg + ": " + value;
      return false;
    }
  }
  if (o->mount_disk_count > 1) {
    *error = "only one disk can be mounted";
    return false;
  }
  // Both would use the one expansion buffer.
  if (o->reu_kb >= 0 && o->georam_kb >= 0) {
    *error = "--reu and --georam cannot be fitted together";
    return false;
  }
  return true;
}
