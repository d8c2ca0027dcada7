/*
 * Turns a message number into UTF-8 text and holds the English table. A lookup checks n, picks a
 * table by language index and reads entry n from it. The short form takes that index from
 * frontend()->language at each call, so a pointer fetched before a language change still shows the
 * old language. The message_with_ functions build on this lookup and put a value into a copy of
 * the text. Pointers handed out refer to string literals, which callers must neither free nor
 * alter. The position is the only link between languages, so a new message needs the same place in
 * all seven tables.
 */
#include "frontend/messages.h"

#include "frontend/frontend.h"

namespace {

// "\xC2\xB7" is the middle dot (U+00B7) of the status texts.
const char* const MESSAGES_EN[MESSAGE_COUNT] = {
    /* 0 */ "&File",
    /* 1 */ "&Open and run...\tCtrl+O",
    /* 2 */ "&Save snapshot...\tAlt+S",
    /* 3 */ "&Load snapshot...\tAlt+L",
    /* 4 */ "&ROM folder...",
    /* 5 */ "Lan&guage",
    /* 6 */ "&Automatic (system language)",
    /* 7 */ "&Make single-game version...",
    /* 8 */ "R&eset\tF12",
    /* 9 */ "E&xit",
    /* 10 */ "&Disk",
    /* 11 */ "&Insert disk (D64, G64, P64, D81)...",
    /* 12 */ "&Save disk with changes...",
    /* 13 */ "Save as &G64...",
    /* 14 */ "Write &protect",
    /* 15 */ "&Eject",
    /* 16 */ "True &drive 1541/1581 (needs the drive ROM)",
    /* 17 */ "True &drive 1541/1581",
    /* 18 */ "&Turbo while loading",
    /* 19 */ "&Tape",
    /* 20 */ "&Insert tape (TAP)...",
    /* 21 */ "&Play",
    /* 22 */ "&Stop",
    /* 23 */ "&Rewind",
    /* 24 */ "Re&cord (Record + Play)",
    /* 25 */ "S&ave tape...",
    /* 26 */ "&Cartridge",
    /* 27 */ "&Insert cartridge (CRT)...",
    /* 28 */ "&Freeze button\tF9",
    /* 29 */ "&Remove",
    /* 30 */ "&No memory expansion",
    /* 31 */ "REU 1750 (&512 KB)",
    /* 32 */ "1&6 MB REU",
    /* 33 */ "&GeoRAM (512 KB)",
    /* 34 */ "&Machine",
    /* 35 */ "Joystick in port &2",
    /* 36 */ "Joystick in port &1",
    /* 37 */ "&Keyboard joystick\tF11",
    /* 38 */ "&Redefine keys",
    /* 39 */ "&Default keys",
    /* 40 */ "Joystick up",
    /* 41 */ "Joystick down",
    /* 42 */ "Joystick left",
    /* 43 */ "Joystick right",
    /* 44 */ "Joystick fire",
    /* 45 */ "Joystick fire 2",
    /* 46 */ "Commodore key (C=)",
    /* 47 */ "Press the key for: %ls\n\nEsc cancels.",
    /* 48 */ "&Maximum speed\tF10",
    /* 49 */ "Pa&use\tPause",
    /* 50 */ "Size",
    /* 51 */ "&Full screen\tAlt+Enter",
    /* 52 */ "&Help",
    /* 53 */ "&Keys...",
    /* 54 */ "&About VYN",
    /* 55 */ "VYN &website...",
    /* 56 */ "About VYN",
    /* 57 */ "VYN - Commodore 64 emulator (PAL and NTSC)\n\n6510 CPU, VIC-II, SID and CIA (C64 and "
            "C64C), 1541 and 1581 drives emulated cycle by cycle;\ndatasette, CRT cartridges and "
            "snapshots.",
    /* 58 */ "The C64 and drive ROMs are not included.",
    /* 59 */ "The Commodore 64 and drive ROMs are copyright Commodore Business Machines.",
    /* 60 */ "Keyboard joystick ON (port %d)  \xC2\xB7  F11: keyboard  \xC2\xB7  right-click: menu",
    /* 61 */ "Keyboard: every key types on the C64  \xC2\xB7  F11: joystick  \xC2\xB7  right-click: "
            "menu",
    /* 62 */ "Second fire button on: %ls",
    /* 63 */ "VYN - Keys",
    /* 64 */ "Keyboard: just type, VYN translates the characters.\n\n"
            "Enter = RETURN      Backspace/Delete = DEL      Insert = INST\n"
            "Esc = RUN/STOP      Page Up = RESTORE      Home = HOME/CLR\n"
            "Tab = CTRL      Ctrl = Commodore key\n"
            "F1-F8 = the C64's F1-F8      Arrows = cursor\n\n"
            "Joystick: numeric keypad (8 2 4 6 and diagonals), fire = 0 or right Ctrl, second "
            "button = .\n"
            "With F11 the arrow keys become a joystick, fire on left Ctrl and, in games that use "
            "one,\n"
            "the second button on left Shift (Machine > Redefine keys).\n"
            "Gamepads work as well.\n\n"
            "Alt+S = save snapshot      Alt+L = load snapshot      F9 = cartridge freeze\n"
            "F10 = maximum speed      F12 = reset      Pause = pause\n"
            "Alt+Enter = full screen      right-click = options\n"
            "Drop a .prg, .t64, .d64, .g64, .p64, .d81, .tap, .crt or .vyn file on the window to "
            "run it.",
    /* 65 */ "Choose the folder with the C64 ROMs (basic, kernal, chargen).\n"
             "VICE's C64 folder works too (the drive ROMs are looked for in DRIVES).\n"
             "Once a folder is chosen, VYN uses it instead of its built-in free ROMs.",
    /* 66 */ "This folder does not contain all three ROMs:\nbasic (8 KB), kernal (8 KB) and "
            "chargen (4 KB).",
    /* 67 */ "VYN runs best on the original Commodore 64 ROMs (basic, kernal, chargen),\n"
             "which are copyrighted and not included.\n"
             "\n"
             "Put them in a \"roms\" folder next to the program, or choose a folder that\n"
             "contains them now (VICE's C64 folder works too).\n"
             "\n"
             "Do you want to choose the folder now?\n"
             "No starts VYN with its own built-in free ROMs.",
    /* 68 */ "The disk in drive 8 has been modified.\nDo you want to save the changes to a file?",
    /* 69 */ "Cannot read the file.",
    /* 70 */ "The C64 ROMs are needed first: menu File > ROM folder.",
    /* 71 */ "This cartridge type is not supported yet.",
    /* 72 */ "Unrecognised format. VYN opens .prg, .t64, .d64, .g64, .p64, .d81,\n.tap and .crt "
            "files and .vyn snapshots.",
    /* 73 */ "Cannot save the disk.",
    /* 74 */ "Cannot save the tape.",
    /* 75 */ "Cannot save the snapshot.",
    /* 76 */ "Put the C64 ROMs (and the drive ROMs) inside the game too?\n\nYes: the file works "
            "on its own on any PC.\nNo: when started it looks for the ROMs like VYN does.\n\nThe "
            "ROMs are copyrighted: a file containing them is for personal use only and must not "
            "be distributed.",
    /* 77 */ "Created %ls.\n\nDouble-click it and the game starts in a window: Alt+Enter switches "
            "to full screen, right-click opens the options, Alt+F4 quits.",
    /* 78 */ "Cannot create the game file.",
    /* 79 */ "The game in this file is damaged: make it again with VYN.",
    /* 80 */ "C64 files",
    /* 81 */ "Disks",
    /* 82 */ "Tapes",
    /* 83 */ "Cartridges",
    /* 84 */ "VYN snapshots",
    /* 85 */ "Programs",
    /* 86 */ "All files",
    /* 87 */ "VYN's built-in free ROMs are running. For full compatibility: menu File > ROM folder.",
};

// Works on a copy, since the tables are constant. One search and one replacement are made, so a
// second placeholder in the same text would stay, and the inserted value is not scanned again: the
// value "%ls.prg" goes in unchanged. The text must not be null, because a std::string is built
// from it.
std::string replace_placeholder(const char* text, const char* placeholder,
                                const std::string& value) {
  std::string s = text;
  const auto at = s.find(placeholder);
  // Cuts out exactly the placeholder, 3 characters for "%ls" or 2 for "%d", whatever the length of
  // value: "Created %ls." with "a.exe" becomes "Created a.exe.". When the placeholder is not
  // found, the text comes back unchanged and value is dropped; this is also how the "" of a bad
  // message number stays "".
  if (at != std::string::npos) s.replace(at, std::char_traits<char>::length(placeholder), value);
  return s;
}

}  // namespace

// Indexed by language, so the order is fixed: English must stay at LANGUAGE_ENGLISH (1), and index
// 3, for example, reads German. Each table is kept as a plain pointer to its first entry, which
// loses its length; the range checks have to come before the indexing. A new language needs its
// table here at the position of its index, and LANGUAGE_COUNT raised with it.
const char* const* const MESSAGE_TABLES[LANGUAGE_COUNT] = {
    MESSAGES_IT, MESSAGES_EN, MESSAGES_FR, MESSAGES_DE, MESSAGES_ES, MESSAGES_JA, MESSAGES_ZH,
};

// The language is looked up through frontend(), so for a valid n this needs a frontend whose
// language is already set.
const char* message_text(int n) {
  // message_text_in makes the same test, but here it comes before frontend() is called, so a bad
  // number gives "" without needing the frontend.
  if (n < 0 || n >= MESSAGE_COUNT) return "";
  return message_text_in(frontend()->language, n);
}

// Does not touch the frontend, so it can read a language other than the current one, or be called
// before a language has been resolved.
const char* message_text_in(int language, int n) {
  if (n < 0 || n >= MESSAGE_COUNT) return "";
  // An index outside the tables falls back to English instead of failing: both 7 and -1 become 1.
  // The -1 that means automatic to frontend_set_language is therefore not resolved here, it just
  // reads English.
  if (language < 0 || language >= LANGUAGE_COUNT) language = LANGUAGE_ENGLISH;
  return MESSAGE_TABLES[language][n];
}

// Suits the entries that hold "%ls": 47, 62 and 77. The mark is only searched for as text and no
// printf formatting takes place, so the value is an ordinary UTF-8 std::string and not the wide
// string that "%ls" means to printf.
std::string message_with_text(int n, const std::string& text) {
  return replace_placeholder(message_text(n), "%ls", text);
}

// Suits entry 60, the one with "%d": number 2 gives "(port 2)" in English. The number is written
// in plain decimal, with a minus sign if negative; width or padding marks such as "%02d" would not
// be found and would stay in the text.
std::string message_with_number(int n, int number) {
  return replace_placeholder(message_text(n), "%d", std::to_string(number));
}
