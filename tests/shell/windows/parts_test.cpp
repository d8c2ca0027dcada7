// The Windows program's pieces that work without its window, run under Wine:
// key messages, dialog filters, pacing, the settings file, the joystick list,
// text conversion and the program's own file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "frontend/input.h"
#include "frontend/frontend.h"
#include "frontend/shell.h"
#include "frontend/single_game.h"
#include "shell/windows/dialogs.h"
#include "shell/windows/joystick.h"
#include "shell/windows/keys.h"
#include "shell/windows/own_file.h"
#include "shell/windows/pacing.h"
#include "shell/windows/settings.h"
#include "shell/windows/text.h"

namespace {

// A fresh folder under the temporary folder, removed with what it holds.
struct TempFolder {
  // Holds no trailing backslash, so callers add L"\\name" to it. The destructor deletes the whole
  // tree below this path.
  std::wstring path;
  TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // GetTempPathW returns a path that already ends in a backslash, so none is added here. The
    // process id keeps test programs running side by side apart, and the counter keeps folders
    // within one process apart: the first ends in "-0", the next in "-1".
    path = std::wstring(base) + L"vyn-parts-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++);
    CreateDirectoryW(path.c_str(), nullptr);
  }
  ~TempFolder() { remove_all(path); }
  // Works depth first, because RemoveDirectoryW removes only an empty folder: files and subfolders
  // go first, then the folder itself. It is static so that a test can also remove a folder that no
  // TempFolder owns.
  static void remove_all(const std::wstring& p) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((p + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = fd.cFileName;
        // The search also lists the folder itself and its parent. Following "." would recurse
        // without end, and following ".." would start deleting outside the folder.
        if (name == L"." || name == L"..") continue;
        const std::wstring child = p + L"\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          remove_all(child);
        else
          DeleteFileW(child.c_str());
      } while (FindNextFileW(h, &fd));
      // Closed before the removal below, since an open search handle keeps the folder from
      // disappearing.
      FindClose(h);
    }
    RemoveDirectoryW(p.c_str());
  }
  // Shared by all instances, so two folders alive in the same test get different names.
  static inline int counter = 0;
};

// True for folders as well as files.
bool exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives -1 when the attributes cannot be read, which keeps a missing file distinct from an empty
// one of size 0.
long long size_of(const std::wstring& p) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(p.c_str(), GetFileExInfoStandard, &d)) return -1;
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. A
  // high half of 1 with a low half of 0 gives 4294967296.
  return (long long)d.nFileSizeHigh << 32 | d.nFileSizeLow;
}

TEST(WindowsKeys, CodesFlagsAndIdentitiesOfKeyMessages) {
  // Scan code in bits 16..23, extended flag in bit 24, Alt in 29, repeat in 30.
  EXPECT_EQ(win_key_code(0x001E0001), 0x1E);
  // The extended flag ends up as 0x100 on top of the scan code: 0x48 becomes 0x148. That is what
  // separates the cursor key from the keypad key in the next line.
  EXPECT_EQ(win_key_code(0x01480001), 0x148) << "extended: cursor up";
  EXPECT_EQ(win_key_code(0x00480001), 0x48) << "keypad 8";
  EXPECT_EQ(win_key_code(0x011D0001), 0x11D) << "right Ctrl";
  // Bits 30 and 31 are both set here, and only the 0x01 from bits 16..23 may remain.
  EXPECT_EQ(win_key_code(0xC0010001), 0x01) << "release flags do not reach the code";
  EXPECT_FALSE(win_key_repeat(0x001E0001));
  EXPECT_TRUE(win_key_repeat(0x401E0001));
  EXPECT_TRUE(win_key_alt(0x201F0001));
  EXPECT_FALSE(win_key_alt(0x001F0001));

  // The virtual key alone is not enough: both Enter keys send VK_RETURN, and only the 0x100 in the
  // code tells the keypad one apart. The two Shift keys, 0x2A and 0x36, share one identity, and
  // keys that type a character come out as HOST_KEY_OTHER.
  struct {
    unsigned vk;
    int code;
    int key;
  } cases[] = {
      {VK_RETURN, 0x1C, HOST_KEY_RETURN},   {VK_RETURN, 0x11C, HOST_KEY_KP_ENTER},
      {VK_F1, 0x3B, HOST_KEY_F1},           {VK_F12, 0x58, HOST_KEY_F12},
      {VK_BACK, 0x0E, HOST_KEY_BACKSPACE},  {VK_DELETE, 0x153, HOST_KEY_DELETE},
      {VK_HOME, 0x147, HOST_KEY_HOME},      {VK_UP, 0x148, HOST_KEY_UP},
      {VK_LEFT, 0x14B, HOST_KEY_LEFT},      {VK_INSERT, 0x152, HOST_KEY_INSERT},
      {VK_PAUSE, 0x45, HOST_KEY_PAUSE},     {VK_APPS, 0x15D, HOST_KEY_MENU},
      {VK_SHIFT, 0x2A, HOST_KEY_SHIFT},     {VK_SHIFT, 0x36, HOST_KEY_SHIFT},
      {VK_CONTROL, 0x1D, HOST_KEY_CTRL},    {VK_ESCAPE, 0x01, HOST_KEY_ESCAPE},
      {'A', 0x1E, HOST_KEY_OTHER},          {VK_SPACE, 0x39, HOST_KEY_OTHER},
  };
  for (const auto& c : cases) EXPECT_EQ(win_host_key(c.vk, c.code), c.key) << c.vk << " " << c.code;

  EXPECT_EQ(win_shortcut_char('S'), (u32)'s');
  EXPECT_EQ(win_shortcut_char('O'), (u32)'o');
  EXPECT_EQ(win_shortcut_char('1'), 0u);
  // VK_F1 has the value 0x70, which is also the character 'p', so a virtual key must not be tested
  // as if it were a lower-case letter.
  EXPECT_EQ(win_shortcut_char(VK_F1), 0u);
}

TEST(WindowsKeys, AltCharactersTheProgramKeepsAndTheNamesOfUnnamedKeys) {
  // The second argument says that there is no menu bar. These five characters are consumed either
  // way.
  for (u32 ch : {u32('\r'), u32('S'), u32('s'), u32('L'), u32('l')}) {
    EXPECT_TRUE(win_system_char_consumed(ch, false)) << ch;
    EXPECT_TRUE(win_system_char_consumed(ch, true)) << ch;
  }
  // Other Alt letters open the menus; without a menu bar they are consumed,
  // but Alt+Space still opens the window menu.
  EXPECT_FALSE(win_system_char_consumed('f', false));
  EXPECT_TRUE(win_system_char_consumed('f', true));
  EXPECT_FALSE(win_system_char_consumed(' ', false));
  EXPECT_FALSE(win_system_char_consumed(' ', true));
  // The number is the whole code in decimal, extended flag included: 0x1F5 is 256 + 245 = 501.
  EXPECT_EQ(win_unnamed_key(0x1F5), "#501");
}

TEST(WindowsDialogs, FiltersNameTheirPatternsAndEndInAllFiles) {
  using namespace std::string_literals;
  // A filter is a run of name and pattern pairs, each string ended by a null, with one more null
  // to end the list. The s suffix keeps those inner nulls in the expected value; a plain literal
  // would be compared only up to the first one.
  EXPECT_EQ(win_dialog_filter("Disks", win_dialog_patterns(DIALOG_DISKS), "All files"),
            L"Disks (*.d64, *.g64, *.p64, *.d81)\0*.d64;*.g64;*.p64;*.d81\0All files\0*.*\0\0"s);
  EXPECT_EQ(win_dialog_filter("Programs", win_dialog_patterns(DIALOG_PROGRAMS), "Alle Dateien"),
            L"Programs (*.exe)\0*.exe\0Alle Dateien\0*.*\0\0"s);
  // Without patterns the named pair is left out altogether, and only the all-files pair remains.
  EXPECT_EQ(win_dialog_filter("x", nullptr, "All files"), L"All files\0*.*\0\0"s);
  // The shown name is cut at 120 characters; the patterns stay whole.
  const std::wstring any =
      win_dialog_filter(std::string(100, 'F'), win_dialog_patterns(DIALOG_ANY), "All");
  // Building from c_str() stops at the first null, which isolates the shown name. Uncut it would
  // have 100 + 3 + 68 = 171 characters: the name, the space and brackets, and ten patterns joined
  // by ", ". The pattern string starts one past that null.
  const std::wstring shown = any.c_str();
  EXPECT_EQ(shown.size(), 120u);
  EXPECT_EQ(std::wstring(any.c_str() + shown.size() + 1),
            L"*.prg;*.p00;*.t64;*.d64;*.g64;*.p64;*.d81;*.tap;*.crt;*.vyn");
  // Non-ASCII names arrive as the right UTF-16 characters.
  EXPECT_EQ(win_dialog_filter("Disques \xC3\xA9", "*.tap", "Tous"),
            L"Disques \u00E9 (*.tap)\0*.tap\0Tous\0*.*\0\0"s);
}

// clock_frame_due compares the time with a deadline and moves the deadline on when a frame is due.
// The wave functions work on one flag per buffer, true once the buffer has finished playing.
TEST(WindowsPacing, TheClockCatchesUpOnlyFiveFramesAndTheBuffersCountWhatIsQueued) {
  const double period = 19950.5;  // ticks per frame
  i64 deadline = 1000;
  EXPECT_FALSE(clock_frame_due(999, &deadline, period));
  // A call that is too early must leave the deadline alone, or polling would push the frame ever
  // further away.
  EXPECT_EQ(deadline, 1000);
  EXPECT_TRUE(clock_frame_due(1000, &deadline, period));
  EXPECT_EQ(deadline, 1000 + 19950) << "whole ticks";
  // Four frames behind: caught up frame by frame.
  deadline = 0;
  // The deadlines met are 0, 19950, 39900, 59850 and 79800, all at or before 79810, so five frames
  // are due. The next one, 99750, ends the loop.
  const i64 now = 4 * 19950 + 10;
  int frames = 0;
  while (clock_frame_due(now, &deadline, period)) frames++;
  EXPECT_EQ(frames, 5);
  // Seconds behind (a window dragged): one frame, then the present.
  deadline = 0;
  EXPECT_TRUE(clock_frame_due(50 * 19950, &deadline, period));
  // The deadline jumps to the current time instead of advancing by one period, so the backlog is
  // dropped rather than run at full speed.
  EXPECT_EQ(deadline, 50 * 19950);
  EXPECT_FALSE(clock_frame_due(50 * 19950 - 1, &deadline, period));

  // Eight flags are listed. Should WAVE_BUFFERS grow, the added ones would start as false, which
  // counts as still queued, and the zero expected below would fail.
  bool done[WAVE_BUFFERS] = {true, true, true, true, true, true, true, true};
  EXPECT_EQ(wave_pending_samples(0, done), 0);
  EXPECT_EQ(wave_free_header(done), 0);
  done[0] = done[1] = done[2] = false;
  // Each unfinished buffer counts as 1024 samples, and the first argument adds the samples of the
  // block not yet queued.
  EXPECT_EQ(wave_pending_samples(500, done), 3 * 1024 + 500);
  EXPECT_GT(wave_pending_samples(0, done), WAVE_PENDING_LIMIT) << "three buffers queued: no frame";
  done[1] = true;
  // Two buffers are left, so 2 * 1024 + 1000 = 3048 must be within the limit, while the 3072 above
  // must exceed it. Any change to WAVE_PENDING_LIMIT has to stay between the two.
  EXPECT_LE(wave_pending_samples(1000, done), WAVE_PENDING_LIMIT);
  // Headers 3 to 7 are free as well; the lowest free index wins.
  EXPECT_EQ(wave_free_header(done), 1);
  for (bool& d : done) d = false;
  EXPECT_EQ(wave_free_header(done), -1) << "all playing: the block is dropped";
}

TEST(WindowsSettings, TheFileLivesBesideTheProgramWhenItCanElseInTheUsersFolder) {
  TempFolder program, appdata;
  const std::wstring beside = program.path + L"\\vyn.ini";
  EXPECT_EQ(win_settings_path(program.path, false, appdata.path), beside);
  ASSERT_TRUE(exists(beside)) << "an empty file is left behind at once";
  EXPECT_EQ(size_of(beside), 0);
  // A single-game copy always uses the per-user file.
  EXPECT_EQ(win_settings_path(program.path, true, appdata.path), appdata.path + L"\\VYN\\vyn.ini");
  // Asking for the path also creates the VYN subfolder, so the settings file can be written there
  // later.
  EXPECT_TRUE(exists(appdata.path + L"\\VYN"));
  // A folder the file cannot be made in.
  const std::wstring missing = program.path + L"\\no\\such\\folder";
  EXPECT_EQ(win_settings_path(missing, false, appdata.path), appdata.path + L"\\VYN\\vyn.ini");
  // A per-user folder with a path over 244 characters, or none: the
  // program's folder stays in use.
  EXPECT_EQ(win_settings_path(missing, false, L"C:\\" + std::wstring(242, L'a')),
            missing + L"\\vyn.ini");
  EXPECT_EQ(win_settings_path(missing, false, L""), missing + L"\\vyn.ini");
  // Used only for its unique path, which is lengthened below into the name of a second folder
  // beside it.
  TempFolder edge;
  std::wstring at_limit = edge.path;
  // Exactly 244 characters, against 3 + 242 = 245 in the refused case above. With the 12
  // characters of "\\VYN\\vyn.ini" the full path has 256, still under MAX_PATH.
  at_limit.resize(244, L'b');
  CreateDirectoryW(at_limit.c_str(), nullptr);
  EXPECT_EQ(win_settings_path(missing, false, at_limit), at_limit + L"\\VYN\\vyn.ini")
      << "244 characters are still fine";
  // This folder lies beside edge.path, not inside it, so the destructor of edge does not reach it.
  TempFolder::remove_all(at_limit);
}

TEST(WindowsSettings, KeysAreWrittenAndReadBackOneByOne) {
  TempFolder folder;
  // The path is filled in directly, without win_settings_path, so this test depends only on
  // reading and writing.
  WinSettings ws{folder.path, folder.path + L"\\vyn.ini"};
  SettingsStore s = win_settings_store(&ws);
  std::string v;
  // The return value tells a missing key from an empty one: false here, but true with an empty
  // string for "lang" below.
  EXPECT_FALSE(s.get_string(s.impl, "machine", "ntsc", &v)) << "missing";
  s.set_string(s.impl, "machine", "ntsc", "1");
  s.set_string(s.impl, "roms", "dir", "C:\\ROMs \xC3\xA9t\xC3\xA9");
  s.set_string(s.impl, "ui", "lang", "");
  EXPECT_TRUE(s.save(s.impl));
  ASSERT_TRUE(s.get_string(s.impl, "machine", "ntsc", &v));
  EXPECT_EQ(v, "1");
  ASSERT_TRUE(s.get_string(s.impl, "roms", "dir", &v));
  EXPECT_EQ(v, "C:\\ROMs \xC3\xA9t\xC3\xA9");
  ASSERT_TRUE(s.get_string(s.impl, "ui", "lang", &v)) << "present, though empty";
  EXPECT_EQ(v, "");
  // Another reader of the same file sees every write at once.
  WinSettings other{folder.path, ws.path};
  // This store shares only the path with the first, so the value it finds must have come from the
  // file and not from memory.
  SettingsStore s2 = win_settings_store(&other);
  ASSERT_TRUE(s2.get_string(s2.impl, "machine", "ntsc", &v));
  EXPECT_EQ(v, "1");
  FILE* f = _wfopen(ws.path.c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  // Zero-filled and read one byte short, so the text is always terminated. The searches below
  // expect 8-bit text: in a UTF-16 file the zero byte after the first ASCII letter would end the
  // string early.
  char text[256] = {};
  std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  EXPECT_NE(std::string(text).find("[machine]"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find("ntsc=1"), std::string::npos) << text;
}

TEST(WindowsJoysticks, XboxPadsAreLeftToXInputAndAFailedOneMakesRoom) {
  EXPECT_TRUE(mm_joystick_is_xbox(L"Controller (XBOX 360 For Windows)"));
  EXPECT_TRUE(mm_joystick_is_xbox(L"xbox one"));
  EXPECT_FALSE(mm_joystick_is_xbox(L"Generic USB Joystick"));
  EXPECT_FALSE(mm_joystick_is_xbox(L""));
  // Only the first 31 characters are looked at.
  EXPECT_TRUE(mm_joystick_is_xbox((std::wstring(27, L'-') + L"Xbox").c_str()));
  // With 27 dashes "Xbox" ends exactly at character 31 and is found; with 28 only "Xbo" falls
  // inside.
  EXPECT_FALSE(mm_joystick_is_xbox((std::wstring(28, L'-') + L"Xbox").c_str()));

  MmJoystick list[MM_JOYSTICKS_MAX] = {};
  for (int i = 0; i < 4; i++) list[i].id = 10 + i;
  int count = 4;
  // The third argument is an index, not an id. The last entry is moved into the gap, so the order
  // of the list is not kept: 10, 11, 12, 13 becomes 10, 13, 12.
  mm_joystick_drop(list, &count, 1);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(list[0].id, 10u);
  EXPECT_EQ(list[1].id, 13u) << "the last one takes the place";
  EXPECT_EQ(list[2].id, 12u);
  // Dropping the last entry has nothing to move and only lowers the count.
  mm_joystick_drop(list, &count, 2);
  EXPECT_EQ(count, 2);
  mm_joystick_drop(list, &count, 5);
  EXPECT_EQ(count, 2) << "no such entry";
}

TEST(WindowsText, Utf8AndUtf16RoundTrip) {
  // Has characters of one, two, three and four UTF-8 bytes. The last lies beyond U+FFFF and
  // becomes two UTF-16 units, a surrogate pair.
  const std::string s = "Z\xC3\xBCrich \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE";
  const std::wstring w = win_wide(s);
  EXPECT_EQ(w, L"Z\u00FCrich \u65E5\u672C \U0001F3AE");
  EXPECT_EQ(win_utf8(w), s);
  EXPECT_EQ(win_wide(""), L"");
  EXPECT_EQ(win_utf8(L""), "");
}

TEST(WindowsOwnFile, TheProgramReadsItsOwnExecutable) {
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  EXPECT_EQ(win_module_file_name(), path);
  // The path takes the same route as any front-end path, as UTF-8, although the system delivers it
  // as UTF-16.
  const auto bytes = frontend_read_own_file(win_utf8(win_module_file_name()));
  ASSERT_TRUE(bytes);
  ASSERT_GE(bytes->size(), 2u);
  // Windows executables start with the letters MZ. The size check after this shows that the whole
  // file was read, not just its beginning.
  EXPECT_EQ((*bytes)[0], 'M');
  EXPECT_EQ((*bytes)[1], 'Z');
  EXPECT_EQ((long long)bytes->size(), size_of(path));
  std::wstring folder = path;
  // The index of the last backslash equals the length of the folder part, so the backslash goes
  // too: in "C:\\a\\b.exe" it is 4, which leaves "C:\\a".
  folder.resize(folder.rfind(L'\\'));
  EXPECT_EQ(win_program_folder(), folder);
}

// Names outside the ANSI code page: the front end's UTF-8 paths reach the
// file the system knows by its UTF-16 name, and come back unchanged.
TEST(WindowsFileNames, UnicodeNamesAreReadWrittenAndListed) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  // The folder name is non-ASCII as well, so every part of the path conversion is exercised and
  // not just the file name.
  const std::wstring folder = std::wstring(temp) + L"vyn \u65E5\u672C " + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring name = folder + L"\\Gr\u00F6\u00DFe \u30B2\u30FC\u30E0.prg";
  const std::string utf8 = win_utf8(name);
  const u8 bytes[] = {0x01, 0x08, 0x60};
  // An empty string is the success result.
  EXPECT_EQ(frontend_write_file(utf8, bytes, sizeof bytes), "");
  // The system sees it under its wide name.
  EXPECT_NE(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
  std::string problem;
  // Reading back alone would also pass if writing and reading garbled the name in the same way,
  // which is why the system was asked for the wide name first.
  const auto back = frontend_read_file(utf8, &problem);
  ASSERT_TRUE(back) << problem;
  EXPECT_EQ(*back, std::vector<u8>(bytes, bytes + sizeof bytes));
  EXPECT_EQ(frontend_utf8_path(frontend_fs_path(utf8).filename()),
            win_utf8(L"Gr\u00F6\u00DFe \u30B2\u30FC\u30E0.prg"));
  // The folder exists and only the file does not, so the message must report the file as not
  // found.
  const auto missing = frontend_read_file(win_utf8(folder + L"\\\u00FC.prg"), &problem);
  EXPECT_FALSE(missing);
  EXPECT_NE(problem.find(": not found"), std::string::npos) << problem;
  // The file has to go first, since RemoveDirectoryW fails on a folder that still holds something.
  DeleteFileW(name.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
