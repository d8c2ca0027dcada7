#include "shell/headless/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/machine/machine.h"

namespace {

bool parse_count(const std::string& text, std::uint64_t* out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0) return false;
  *out = v;
  return true;
}

// Shell-style escapes in --type: \n is RETURN, \\ a backslash.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
      out += s[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool old_or_new(const std::string& v, int* out) {
  if (v == "old") *out = 0;
  else if (v == "new") *out = 1;
  else return false;
  return true;
}

} // namespace

const char* headless_usage() {
  return "Usage: vyn-headless [options] [FILE]\n"
         "Runs the C64 without a window and as fast as the host allows, opens FILE\n"
         "(a program, disk, tape, cartridge or snapshot) and starts it.\n"
         "\n"
         "  --roms DIR            folder with the basic, kernal and chargen ROM images\n"
         "                        (without it the ROMs are searched for as the\n"
         "                        programs do)\n"
         "  --settings FILE       settings file to use (none is read otherwise)\n"
         "  --pal | --ntsc | --ntsc-old   video standard (default PAL)\n"
         "  --vic old|new         VIC-II 6569/6567 or 8565/8562\n"
         "  --cia old|new         CIA 6526 or 6526A\n"
         "  --c64c                the C64C board: new VIC-II and 6526A CIAs\n"
         "  --sid 6581|8580       SID model\n"
         "  --no-true-drive       no drive emulation (disks through the KERNAL traps)\n"
         "  --no-autostart        attach FILE without resetting and starting it\n"
         "  --limit-cycles N      stop after N machine cycles (exit status 1)\n"
         "  --limit-frames N      stop after N frames (exit status 0)\n"
         "  --debug-cart          a write to $D7FF ends the run with that value as\n"
         "                        exit status ($00 pass, $FF fail)\n"
         "  --mount-crt F         attach the cartridge image F (the machine resets\n"
         "                        into it) before FILE is opened\n"
         "  --freeze-at-frame N   press the cartridge's freeze button after N frames\n"
         "  --save-crt F          write the cartridge, with what was programmed into\n"
         "                        its flash, as a CRT file at exit\n"
         "  --exit-screenshot F   write the picture as a 384x272 PNG at exit\n"
         "  --audio F             write the sound as a WAV file (44100 Hz, mono, 16-bit)\n"
         "  --screen-text         print the text screen at exit\n"
         "  --type TEXT           type TEXT once BASIC waits for input (\\n is RETURN)\n"
         "  --bench               print emulated time, host time and their ratio at exit\n"
         "  --help                this text\n"
         "\n"
         "Exit status: 0 normal end, 1 cycle limit reached, the value written to\n"
         "$D7FF with --debug-cart, 2 wrong usage, 3 unusable file or ROM folder.\n";
}

bool headless_parse_options(int argc, char** argv, HeadlessOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool inline_value = false;
    if (arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        inline_value = true;
      }
    }
    // Fetches the option's argument, from "--opt=value" or the next word.
    auto need = [&]() -> bool {
      if (inline_value) return true;
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    auto flag = [&]() -> bool {
      if (!inline_value) return true;
      *error = arg + " takes no value";
      return false;
    };
    auto bad_value = [&]() {
      *error = "invalid value for " + arg + ": " + value;
      return false;
    };

    if (arg == "--help" || arg == "-h") {
      o->help = true;
    } else if (arg == "--roms") {
      if (!need()) return false;
      o->roms = value;
    } else if (arg == "--settings") {
      if (!need()) return false;
      o->settings = value;
    } else if (arg == "--pal" || arg == "--ntsc" || arg == "--ntsc-old") {
      if (!flag()) return false;
      o->model = arg == "--pal" ? MODEL_PAL : arg == "--ntsc" ? MODEL_NTSC : MODEL_NTSC_OLD;
    } else if (arg == "--vic") {
      if (!need()) return false;
      if (!old_or_new(value, &o->new_vic)) return bad_value();
    } else if (arg == "--cia") {
      if (!need()) return false;
      if (!old_or_new(value, &o->new_cia)) return bad_value();
    } else if (arg == "--c64c") {
      if (!flag()) return false;
      o->new_vic = 1;
      o->new_cia = 1;
    } else if (arg == "--sid") {
      if (!need()) return false;
      if (value == "6581") o->sid_8580 = 0;
      else if (value == "8580") o->sid_8580 = 1;
      else return bad_value();
    } else if (arg == "--no-true-drive") {
      if (!flag()) return false;
      o->no_true_drive = true;
    } else if (arg == "--no-autostart") {
      if (!flag()) return false;
      o->autostart = false;
    } else if (arg == "--limit-cycles" || arg == "--limit-frames") {
      if (!need()) return false;
      std::uint64_t n = 0;
      if (!parse_count(value, &n) || n == 0) return bad_value();
      (arg == "--limit-cycles" ? o->limit_cycles : o->limit_frames) = n;
    } else if (arg == "--debug-cart") {
      if (!flag()) return false;
      o->debug_cart = true;
    } else if (arg == "--mount-crt") {
      if (!need()) return false;
      o->mount_crt = value;
    } else if (arg == "--freeze-at-frame") {
      if (!need()) return false;
      if (!parse_count(value, &o->freeze_frame)) return bad_value();
      o->has_freeze_frame = true;
    } else if (arg == "--save-crt") {
      if (!need()) return false;
      o->save_crt = value;
    } else if (arg == "--exit-screenshot") {
      if (!need()) return false;
      o->screenshot = value;
    } else if (arg == "--audio") {
      if (!need()) return false;
      o->audio = value;
    } else if (arg == "--screen-text") {
      if (!flag()) return false;
      o->screen_text = true;
    } else if (arg == "--type") {
      if (!need()) return false;
      o->has_type = true;
      o->type = unescape(value);
    } else if (arg == "--bench") {
      if (!flag()) return false;
      o->bench = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else if (o->file.empty()) {
      o->file = arg;
    } else {
      *error = "only one FILE can be opened";
      return false;
    }
  }
  return true;
}
