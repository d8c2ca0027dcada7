// VYN's own BASIC, run on the project's test KERNAL: the line editor and
// the program format in memory, LIST, RUN and the statements, expressions,
// the error messages, and LOAD/SAVE/VERIFY through the KERNAL's device
// dispatch points, served here by a small device of the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/cia/keyboard.h"
#include "core/files/autostart.h"
#include "core/files/open_file.h"
#include "core/machine/kernal.h"
#include "tests/builtin_roms/basic/free_roms.h"
#include "tests/support/test_machine.h"

namespace {

const char* const KEYWORDS[] = {
    "END",  "FOR",    "NEXT",  "DATA",  "INPUT#", "INPUT", "DIM",   "READ",   "LET",  "GOTO",
    "RUN",  "IF",     "RESTORE", "GOSUB", "RETURN", "REM", "STOP",  "ON",     "WAIT", "LOAD",
    "SAVE", "VERIFY", "DEF",   "POKE",  "PRINT#", "PRINT", "CONT",  "LIST",   "CLR",  "CMD",
    "SYS",  "OPEN",   "CLOSE", "GET",   "NEW",    "TAB(",  "TO",    "FN",     "SPC(", "THEN",
    "NOT",  "STEP",   "+",     "-",     "*",      "/",     "^",     "AND",    "OR",   ">",
    "=",    "<",      "SGN",   "INT",   "ABS",    "USR",   "FRE",   "POS",    "SQR",  "RND",
    "LOG",  "EXP",    "COS",   "SIN",   "TAN",    "ATN",   "PEEK",  "LEN",    "STR$", "VAL",
    "ASC",  "CHR$",   "LEFT$", "RIGHT$", "MID$",  "GO"};
static_assert(sizeof KEYWORDS / sizeof KEYWORDS[0] == 0xCC - 0x80);

// A disk-like device for LOAD and SAVE: files by name, each a load address
// followed by the data, served at the KERNAL's dispatch points with the
// KERNAL's conventions (carry and A for errors, X/Y the end, ST).
struct Device {
  std::map<std::string, std::vector<u8>> files;
  int loads = 0;
  u8 last_device = 0, last_secondary = 0;
  bool verify_mismatch = false;
};

u16 word_at(const Machine* m, u16 a) { return u16(m->ram[a] | m->ram[u16(a + 1)] << 8); }

void rts(Machine* m) {
  Cpu65xx& c = m->cpu;
  const u8 lo = m->ram[0x100 + u8(c.sp + 1)], hi = m->ram[0x100 + u8(c.sp + 2)];
  c.sp = u8(c.sp + 2);
  c.pc = u16((hi << 8 | lo) + 1);
}

void fail(Machine* m, u8 error) {
  m->cpu.p |= CPU_C;
  m->cpu.a = error;
  rts(m);
}

// The file name from SETNAM; the device answers only as number 8 and
// needs a name. False: the call has been failed already.
bool open_file(Machine* m, Device* d, std::string* name) {
  for (int i = 0; i < m->ram[0xB7]; ++i) *name += char(m->ram[u16(word_at(m, 0xBB) + i)]);
  d->last_device = m->ram[0xBA];
  d->last_secondary = m->ram[0xB9];
  if (m->ram[0xBA] != 8) fail(m, 5);
  else if (name->empty()) fail(m, 8);
  else return true;
  return false;
}

void serve_load(Machine* m, Device* d) {
  Cpu65xx& c = m->cpu;
  std::string name;
  if (!open_file(m, d, &name)) return;
  auto it = name == "*" ? d->files.begin() : d->files.find(name);
  if (it == d->files.end()) {
    m->ram[0x90] |= 0x02;
    return fail(m, 4);
  }
  const std::vector<u8>& f = it->second;
  const u16 at = m->ram[0xB9] ? u16(f[0] | f[1] << 8) : word_at(m, 0xC3);
  const u16 end = u16(at + f.size() - 2);
  if (c.a == 0)
    for (size_t i = 2; i < f.size(); ++i) m->ram[u16(at + i - 2)] = f[i];
  ++d->loads;
  m->ram[0x90] = u8(0x40 | (c.a && d->verify_mismatch ? 0x10 : 0));
  m->ram[0xAE] = u8(end);
  m->ram[0xAF] = u8(end >> 8);
  c.x = u8(end);
  c.y = u8(end >> 8);
  c.p &= u8(~CPU_C);
  rts(m);
}

void serve_save(Machine* m, Device* d) {
  std::string name;
  if (!open_file(m, d, &name)) return;
  const u16 start = word_at(m, 0xC1), end = word_at(m, 0xAE);
  std::vector<u8> f = {u8(start), u8(start >> 8)};
  for (u32 a = start; a < end; ++a) f.push_back(m->ram[a]);
  d->files[name] = f;
  m->ram[0x90] = 0;
  m->cpu.p &= u8(~CPU_C);
  rts(m);
}

constexpr u16 READST = 0xFFB7;
void readst(Machine* m) {
  m->cpu.a = m->ram[0x90];
  rts(m);
}

// Each test runs on the project's test KERNAL and on the free KERNAL.
class Basic : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    m = std::make_unique<Machine>();
    machine_init(m.get(), 44100);
    const std::string dir = VYN_TEST_ROM_DIR;
    basic = test_read_file(VYN_BUILTIN_BASIC);
    free_kernal = GetParam();
    auto kernal = test_read_file(free_kernal ? std::string(VYN_BUILTIN_ROM_DIR) + "/kernal/kernal.bin"
                                             : dir + "/kernal.bin");
    auto chargen = test_read_file(dir + "/chargen.bin");
    ASSERT_EQ(basic.size(), 8192u);
    ASSERT_EQ(kernal.size(), 8192u);
    ASSERT_EQ(chargen.size(), 4096u);
    machine_install_roms(m.get(), basic.data(), kernal.data(), chargen.data());
    machine_reset(m.get());
    ASSERT_TRUE(boot());
  }

  // Frames with the CPU stepped here, so that the device can answer at
  // the dispatch points; then the machine's own per-frame steps.
  void frame() {
    m->frame_ready = 0;
    while (!m->frame_ready) {
      const u16 pc = m->cpu.pc;
      if (pc == KERNAL_LOAD_DISPATCH && kernal_rom_visible(m.get()))
        serve_load(m.get(), &dev);
      else if (pc == KERNAL_SAVE_DISPATCH && kernal_rom_visible(m.get()))
        serve_save(m.get(), &dev);
      else if (pc == READST && !free_kernal && kernal_rom_visible(m.get()))
        readst(m.get());  // the test KERNAL has no READST of its own
      else
        cpu_step(&m->cpu);
    }
    vic_sync(m.get());
    machine_end_frame(m.get());
  }

  bool boot() {
    for (int i = 0; i < 300 && m->kernal_idle_cycle == 0; ++i) frame();
    return m->kernal_idle_cycle != 0;
  }

  // Types the text as test_type does, with these frames.
  bool type(const std::string& text, int max_frames = 600) {
    return test_type_frames(m.get(), text, max_frames, [this] { frame(); });
  }

  // Clears the screen, types the text and returns the screen's rows down to
  // the last one that is not empty.
  std::vector<std::string> run(const std::string& text) {
    EXPECT_TRUE(type("\x93" + text)) << text;
    return rows();
  }

  std::vector<std::string> rows() const {
    std::vector<std::string> r;
    for (int i = 0; i < 25; ++i) r.push_back(test_screen_line(m.get(), i));
    while (!r.empty() && r.back().empty()) r.pop_back();
    return r;
  }

  std::vector<u8> program() const {
    std::vector<u8> p;
    for (u16 a = word_at(m.get(), 0x2B); a < word_at(m.get(), 0x2D); ++a) p.push_back(m->ram[a]);
    return p;
  }

  std::unique_ptr<Machine> m;
  std::vector<u8> basic;
  bool free_kernal = false;
  Device dev;
};

using Rows = std::vector<std::string>;

// A program as it sits at $0801: each line's link is the address after its 0.
struct Line {
  u16 number;
  std::vector<u8> text;
};
std::vector<u8> make_program(const std::vector<Line>& lines) {
  std::vector<u8> p;
  for (const Line& l : lines) {
    const u16 next = u16(0x0801 + p.size() + 4 + l.text.size() + 1);
    p.insert(p.end(), {u8(next), u8(next >> 8), u8(l.number), u8(l.number >> 8)});
    p.insert(p.end(), l.text.begin(), l.text.end());
    p.push_back(0);
  }
  p.insert(p.end(), {0, 0});
  return p;
}

TEST_P(Basic, ImageHasTheStartVectorsAndSignature) {
  const u16 cold = u16(basic[0] | basic[1] << 8), warm = u16(basic[2] | basic[3] << 8);
  EXPECT_GE(cold, 0xA00C);
  EXPECT_LT(cold, 0xC000);
  EXPECT_GE(warm, 0xA00C);
  EXPECT_LT(warm, 0xC000);
  EXPECT_EQ(std::string(basic.begin() + 4, basic.begin() + 12), "CBMBASIC");
}

TEST_P(Basic, BootsToItsBannerWithTheFreeBytesAndTheDocumentedPointers) {
  const Rows r = rows();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[1], "   VYN FREE BASIC FOR THE C64, BUILT IN");
  EXPECT_EQ(r[3], " 38911 BYTES FREE");
  EXPECT_EQ(r[5], "READY.");
  EXPECT_EQ(word_at(m.get(), 0x2B), 0x0801);  // TXTTAB
  EXPECT_EQ(word_at(m.get(), 0x2D), 0x0803);  // VARTAB: behind the empty program
  EXPECT_EQ(word_at(m.get(), 0x2F), 0x0803);  // ARYTAB
  EXPECT_EQ(word_at(m.get(), 0x31), 0x0803);  // STREND
  EXPECT_EQ(word_at(m.get(), 0x33), 0xA000);  // FRETOP
  EXPECT_EQ(word_at(m.get(), 0x37), 0xA000);  // MEMSIZ
  EXPECT_EQ(m->ram[0x0800], 0);
  EXPECT_EQ(word_at(m.get(), 0x0801), 0);
  EXPECT_EQ(m->ram[0x3A], 0xFF);  // direct mode
  for (u16 v = 0x0300; v < 0x030C; v += 2) {
    EXPECT_GE(word_at(m.get(), v), 0xA000) << std::hex << v;
    EXPECT_LT(word_at(m.get(), v), 0xC000) << std::hex << v;
  }
  EXPECT_EQ(m->ram[0x0310], 0x4C);  // USR's JMP
  // CHRGET at $73 with TXTPTR inside CHRGOT's LDA at $79.
  EXPECT_EQ(m->ram[0x73], 0xE6);
  EXPECT_EQ(m->ram[0x74], 0x7A);
  EXPECT_EQ(m->ram[0x79], 0xAD);
  EXPECT_EQ(m->ram[0x8A], 0x60);
}

TEST_P(Basic, TypedLinesAreStoredCrunchedLinkedAndSorted) {
  ASSERT_TRUE(type("20 PRINT \"A:B\";2\r10 POKE 1,2:?3\r30 REM PRINT \"\r"));
  EXPECT_EQ(program(), make_program({
                           {10, {0x97, ' ', '1', ',', '2', ':', 0x99, '3'}},
                           {20, {0x99, ' ', '"', 'A', ':', 'B', '"', ';', '2'}},
                           {30, {0x8F, ' ', 'P', 'R', 'I', 'N', 'T', ' ', '"'}},  // REM: as typed
                       }));
  // Replacing a line by a longer one, deleting another, adding one between.
  ASSERT_TRUE(type("10 GOTO 20\r30\r15 END\r"));
  const std::vector<u8> want2 = make_program({
      {10, {0x89, ' ', '2', '0'}},
      {15, {0x80}},
      {20, {0x99, ' ', '"', 'A', ':', 'B', '"', ';', '2'}},
  });
  EXPECT_EQ(program(), want2);
  EXPECT_EQ(word_at(m.get(), 0x2D), 0x0801 + want2.size());
  EXPECT_EQ(word_at(m.get(), 0x31), 0x0801 + want2.size());
  // Typing a line stores it without READY.
  EXPECT_EQ(rows().back(), "15 END");
}

TEST_P(Basic, DataAndShiftedAbbreviationsCrunchAsDocumented) {
  // DATA keeps its items as typed up to a ':'; a shifted letter after the
  // first ends a keyword (P shift-O is POKE, ? is PRINT).
  ASSERT_TRUE(type("1 DATA TO,\"GOTO\":GOTO1\r2 P\xCF" "1,2:\xD3\r"));
  EXPECT_EQ(program(), make_program({
                           {1, {0x83, ' ', 'T', 'O', ',', '"', 'G', 'O', 'T', 'O', '"', ':', 0x89, '1'}},
                           {2, {0x97, '1', ',', '2', ':', 0xD3}},
                       }));
}

TEST_P(Basic, EveryTokenCrunchesAndListsAsItsKeyword) {
  std::string lines;
  for (int t = 0x80; t <= 0xCB; ++t) lines += std::to_string(t) + " " + KEYWORDS[t - 0x80] + "\r";
  ASSERT_TRUE(type(lines, 3000));
  const std::vector<u8> p = program();
  size_t at = 0;
  for (int t = 0x80; t <= 0xCB; ++t) {
    ASSERT_LT(at + 6, p.size());
    EXPECT_EQ(p[at + 2] | p[at + 3] << 8, t);
    EXPECT_EQ(p[at + 4], t) << KEYWORDS[t - 0x80];
    EXPECT_EQ(p[at + 5], 0) << KEYWORDS[t - 0x80];
    at += 6;
  }
  for (int first = 0x80; first <= 0xCB; first += 20) {
    const int last = std::min(first + 19, 0xCB);
    const Rows r = run("LIST " + std::to_string(first) + "-" + std::to_string(last) + "\r");
    ASSERT_EQ(r.size(), size_t(last - first + 3));
    for (int t = first; t <= last; ++t)
      EXPECT_EQ(r[t - first + 1], std::to_string(t) + " " + KEYWORDS[t - 0x80]);
    EXPECT_EQ(r.back(), "READY.");
  }
}

TEST_P(Basic, ListRanges) {
  ASSERT_TRUE(type("10 PRINT \"GOTO\" GOTO\r20 END\r30 NEW\r40 STOP\r"));
  EXPECT_EQ(run("LIST\r"), (Rows{"LIST", "10 PRINT \"GOTO\" GOTO", "20 END", "30 NEW", "40 STOP", "READY."}));
  EXPECT_EQ(run("LIST 20\r"), (Rows{"LIST 20", "20 END", "READY."}));
  EXPECT_EQ(run("LIST 15-30\r"), (Rows{"LIST 15-30", "20 END", "30 NEW", "READY."}));
  EXPECT_EQ(run("LIST -20\r"), (Rows{"LIST -20", "10 PRINT \"GOTO\" GOTO", "20 END", "READY."}));
  EXPECT_EQ(run("LIST 30-\r"), (Rows{"LIST 30-", "30 NEW", "40 STOP", "READY."}));
  EXPECT_EQ(run("LIST 50\r"), (Rows{"LIST 50", "READY."}));
  // Inside quotes a byte of a token's value is a character, not a keyword.
  test_poke(m.get(), 0x0801 + 4 + 5, {0xC2});
  EXPECT_EQ(run("LIST 10\r")[1], "10 PRINT \"GO~O\" GOTO");
}

TEST_P(Basic, PrintsStringsNumbersAndZones) {
  EXPECT_EQ(run("PRINT \"HELLO\"\r"), (Rows{"PRINT \"HELLO\"", "HELLO", "READY."}));
  EXPECT_EQ(run("PRINT 5;-7;0\r"), (Rows{"PRINT 5;-7;0", " 5 -7  0", "READY."}));
  EXPECT_EQ(run("?\"A\";:?\"B\"\r"), (Rows{"?\"A\";:?\"B\"", "AB", "READY."}));
  std::string zones(22, ' ');  // A in column 0, B in 10, the 1 after its sign in 21
  zones[0] = 'A';
  zones[10] = 'B';
  zones[21] = '1';
  EXPECT_EQ(run("PRINT \"A\",\"B\",1\r"), (Rows{"PRINT \"A\",\"B\",1", zones, "READY."}));
  EXPECT_EQ(run("PRINT \"X\";\r"), (Rows{"PRINT \"X\";", "X", "READY."}));
  EXPECT_EQ(run("PRINT\r"), (Rows{"PRINT", "", "READY."}));
  EXPECT_EQ(run("PRINT TAB(5)\"T\"SPC(2)\"S\"\r"), (Rows{"PRINT TAB(5)\"T\"SPC(2)\"S\"", "     T  S", "READY."}));
  EXPECT_EQ(run("PRINT 2147483647;-2147483647\r")[1], " 2147483647 -2147483647");
}

TEST_P(Basic, ExpressionsFollowBasicPrecedence) {
  const struct {
    const char* expr;
    const char* shown;
  } cases[] = {
      {"2+3*4", " 14"},        {"(2+3)*4", " 20"},      {"10-4-3", " 3"},
      {"-2*3", "-6"},          {"-(5-8)", " 3"},        {"1<2", "-1"},
      {"2<1", " 0"},           {"3>=3", "-1"},          {"3<>3", " 0"},
      {"2=2", "-1"},           {"1+1=2", "-1"},         {"12 AND 10", " 8"},
      {"12 OR 3", " 15"},      {"NOT 0", "-1"},         {"NOT 1=1", " 0"},
      {"-1 AND 255", " 255"},  {"1 OR 2=2", "-1"},      {"PEEK(43)+256*PEEK(44)", " 2049"},
      {"ABS(-9)", " 9"},       {"SGN(-9);SGN(0);SGN(4)", "-1  0  1"},
      {"INT(7)", " 7"},        {"LEN(\"ABC\")", " 3"},  {"ASC(\"A\")", " 65"},
      {"46341*46340", " 2147441940"},                   {"-3*-4", " 12"},
  };
  for (const auto& c : cases) {
    const Rows r = run(std::string("PRINT ") + c.expr + "\r");
    ASSERT_EQ(r.size(), 3u) << c.expr;
    EXPECT_EQ(r[1], c.shown) << c.expr;
  }
}

TEST_P(Basic, ErrorMessagesInDirectModeAndInAProgram) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"FOO", "?SYNTAX  ERROR"},
      {"PRINT \"A\"+1", "?TYPE MISMATCH  ERROR"},
      {"POKE 1,256", "?ILLEGAL QUANTITY  ERROR"},
      {"POKE 65536,0", "?ILLEGAL QUANTITY  ERROR"},
      {"PRINT 65536*32768", "?OVERFLOW  ERROR"},
      {"PRINT 99999999999", "?OVERFLOW  ERROR"},
      {"PRINT 40000 AND 1", "?ILLEGAL QUANTITY  ERROR"},
      {"GOTO 99", "?UNDEF'D STATEMENT  ERROR"},
      {"RUN 99", "?UNDEF'D STATEMENT  ERROR"},
      {"CONT", "?CAN'T CONTINUE  ERROR"},
      {"PRINT (1", "?SYNTAX  ERROR"},
      {"LIST X", "?SYNTAX  ERROR"},
      {"10000000 PRINT", "?SYNTAX  ERROR"},
      {"64000 PRINT", "?SYNTAX  ERROR"},
      {"PRINT PEEK(\"A\")", "?TYPE MISMATCH  ERROR"},
      {"PRINT USR(1)", "?ILLEGAL QUANTITY  ERROR"},
      {"LOAD \"X\",9", "?DEVICE NOT PRESENT  ERROR"},
      {"LOAD \"\",8", "?MISSING FILE NAME  ERROR"},
      {"LOAD \"NOPE\",8", "?FILE NOT FOUND  ERROR"},
      {"LOAD 1", "?TYPE MISMATCH  ERROR"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(std::string(c.line) + "\r"), (Rows{c.line, c.message, "READY."})) << c.line;
  ASSERT_TRUE(type("10 PRINT \"ONE\"\r20 PRINT 1+\r30 PRINT \"NOT HERE\"\r"));
  EXPECT_EQ(run("RUN\r"), (Rows{"RUN", "ONE", "?SYNTAX  ERROR IN 20", "READY."}));
  EXPECT_EQ(run("CONT\r"), (Rows{"CONT", "?CAN'T CONTINUE  ERROR", "READY."}));
}

TEST_P(Basic, RunsPrintPokeGotoSysAndIf) {
  // (The test KERNAL's editor takes lines of one screen row: 39 characters.)
  // At $C000: LDA $033C, CLC, ADC #1, STA $033C, LDX #$77, RTS.
  test_poke(m.get(), 0xC000, {0xAD, 0x3C, 0x03, 0x18, 0x69, 0x01, 0x8D, 0x3C, 0x03, 0xA2, 0x77, 0x60});
  ASSERT_TRUE(type("10 POKE 828,40:PRINT \"START\"\r20 GOTO 40\r30 PRINT \"SKIPPED\"\r"
                   "40 SYS 49152:SYS 49152\r50 IF PEEK(828)=42 THEN ?\"IF\";PEEK(781)\r"
                   "60 IF 0 THEN PRINT \"NO\"\r70 IF 1 GOTO 90\r80 PRINT \"NOT\"\r"
                   "90 PRINT PEEK(828);\r"));
  EXPECT_EQ(run("RUN\r"), (Rows{"RUN", "START", "IF 119", " 42", "READY."}));
  EXPECT_EQ(m->ram[0x033C], 42);
  EXPECT_EQ(m->ram[0x030D], 0x77);  // X after SYS
  EXPECT_EQ(m->ram[0x3A], 0xFF);    // direct mode again
  // RUN with a line number, and GOTO from direct mode into the program.
  EXPECT_EQ(run("RUN 90\r"), (Rows{"RUN 90", " 42", "READY."}));
  EXPECT_EQ(run("GOTO 80\r"), (Rows{"GOTO 80", "NOT", " 42", "READY."}));
}

TEST_P(Basic, VariablesLoopsSubroutinesAndData) {
  ASSERT_TRUE(type("10 A=5:B%=-3:C=A*B%:PRINT A;B%;C\r"
                   "30 FOR I=1 TO 3:PRINT I;:NEXT:PRINT\r"
                   "40 FOR I=10 TO 1 STEP -4:?I;:NEXT I:?\r"
                   "50 GOSUB 100:PRINT \"BACK\"\r"
                   "60 FORJ=1TO2:FORK=1TO2:?J*9+K;:NEXTK,J\r"
                   "65 PRINT\r"
                   "70 READ X,Y:?X+Y;:RESTORE:READ Z:?Z\r"
                   "80 PRINT CHR$(65);CHR$(66):END\r"
                   "100 PRINT \"SUB\";:RETURN\r"
                   "110 DATA 7, -2\r"));
  EXPECT_EQ(run("RUN\r"), (Rows{"RUN", " 5 -3 -15", " 1  2  3", " 10  6  2", "SUBBACK",
                                " 10  11  19  20", " 5  7", "AB", "READY."}));
  // The variables after the program, seven bytes each from VARTAB: a number
  // variable's name is its two characters, an integer's has bit 7 set in
  // both and its value high byte first.
  const u16 vars = word_at(m.get(), 0x2D);
  const std::vector<u8> a(m->ram + vars, m->ram + vars + 7), b(m->ram + vars + 7, m->ram + vars + 14);
  EXPECT_EQ(a, (std::vector<u8>{'A', 0, 5, 0, 0, 0, 0}));
  EXPECT_EQ(b, (std::vector<u8>{'B' | 0x80, 0x80, 0xFF, 0xFD, 0, 0, 0}));
  EXPECT_EQ(word_at(m.get(), 0x2F), vars + 7 * 9);  // A B C I J K X Y Z
  EXPECT_EQ(word_at(m.get(), 0x31), vars + 7 * 9);
  // RUN clears them.
  ASSERT_TRUE(type("1 PRINT A\r"));
  EXPECT_EQ(run("RUN 1\r")[1], " 0");
  const struct {
    const char* line;
    const char* message;
  } errors[] = {
      {"NEXT", "?NEXT WITHOUT FOR"},         {"RETURN", "?RETURN WITHOUT GOSUB"},
      {"READ Q:READ Q:READ Q", "?OUT OF DATA"}, {"A%=40000", "?ILLEGAL QUANTITY"},
      {"ST=1", "?SYNTAX"},                   {"FOR I%=1 TO 2", "?SYNTAX"},
  };
  for (const auto& e : errors)
    EXPECT_EQ(run(std::string(e.line) + "\r"), (Rows{e.line, std::string(e.message) + "  ERROR", "READY."}))
        << e.line;
  EXPECT_EQ(run("PRINT TI>0;ST\r")[1], "-1  0");
}

TEST_P(Basic, OnGotoGosubAndPrintToAFile) {
  ASSERT_TRUE(type("10 FORN=0TO4:ONN GOSUB100,200,300:NEXT\r"
                   "20 ON 2 GOTO 30,40:PRINT \"X\"\r30 PRINT \"3\":END\r40 PRINT \"4\":END\r"
                   "100 PRINT \"A\";:RETURN\r200 PRINT \"B\";:RETURN\r300 PRINT \"C\";:RETURN\r"));
  EXPECT_EQ(run("RUN\r"), (Rows{"RUN", "ABC4", "READY."}));
  // Device 3 is the screen.
  EXPECT_EQ(run("OPEN 3,3:PRINT#3,\"HI\";5:CLOSE 3\r"), (Rows{"OPEN 3,3:PRINT#3,\"HI\";5:CLOSE 3", "HI 5", "READY."}));
  EXPECT_EQ(m->ram[0x13], 0);  // output back to the screen
}

TEST_P(Basic, InputAndGetTakeNumbersFromTheKeyboard) {
  if (!free_kernal) GTEST_SKIP() << "the test KERNAL's CHRIN returns the prompt with the line";
  ASSERT_TRUE(type("10 INPUT \"N\";A,B:PRINT A+B\r20 GET K:PRINT K\r"));
  EXPECT_EQ(run("RUN\r"), (Rows{"RUN", "N?"}));
  EXPECT_TRUE(type("3\r"));
  EXPECT_TRUE(type("-4\r"));
  EXPECT_EQ(rows(), (Rows{"RUN", "N? 3", "?? -4", "-1", " 0", "READY."}));
  EXPECT_EQ(run("RUN\r"), (Rows{"RUN", "N?"}));
  EXPECT_TRUE(type("X\r"));
  EXPECT_TRUE(type("1, 2,3\r"));
  EXPECT_EQ(rows(), (Rows{"RUN", "N? X", "?REDO FROM START", "N? 1, 2,3", "?EXTRA IGNORED", " 3", " 0", "READY."}));
  EXPECT_EQ(run("INPUT A\r"), (Rows{"INPUT A", "?ILLEGAL DIRECT  ERROR", "READY."}));
  // GET takes a digit key waiting in the buffer.
  ASSERT_TRUE(type("30 GET K:IF K=0 THEN 30\r40 PRINT K*2\r"));
  EXPECT_FALSE(type("\x93RUN 30\r", 20));  // waiting for a key
  EXPECT_TRUE(type("7"));
  EXPECT_EQ(rows(), (Rows{"RUN 30", " 14", "READY."}));
}

TEST_P(Basic, TheStackHoldsLoopsAndSubroutinesWithinItsRoom) {
  // A FOR of a variable that has a loop open replaces that loop; endless
  // GOSUBs run out of room with an error instead of overrunning the stack.
  ASSERT_TRUE(type("10 FOR I=1 TO 2:N=N+1:IF N<500 THEN 10\r20 PRINT N\r30 GOSUB 30\r"));
  EXPECT_EQ(run("RUN\r"), (Rows{"RUN", " 500", "?OUT OF MEMORY  ERROR IN 30", "READY."}));
  EXPECT_GE(m->cpu.sp, 0xF0);  // READY. emptied the stack again
}

TEST_P(Basic, EndStopAndContinue) {
  ASSERT_TRUE(type("10 PRINT \"A\"\r20 STOP\r30 PRINT \"B\":END\r40 PRINT \"C\"\r"));
  EXPECT_EQ(run("RUN\r"), (Rows{"RUN", "A", "BREAK IN 20", "READY."}));
  EXPECT_EQ(run("CONT\r"), (Rows{"CONT", "B", "READY."}));
  EXPECT_EQ(run("CONT\r"), (Rows{"CONT", "C", "READY."}));
}

TEST_P(Basic, RunStopBreaksARunningProgram) {
  ASSERT_TRUE(type("10 POKE 828,PEEK(828)+1 AND 255:GOTO 10\r"));
  m->ram[0x033C] = 0;
  ASSERT_TRUE(type("\x93RUN\r", 20) == false);  // still running
  EXPECT_NE(m->ram[0x033C], 0);
  matrix_set(m.get(), 63, 1);  // RUN/STOP
  for (int i = 0; i < 10; ++i) frame();
  matrix_set(m.get(), 63, 0);
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(rows(), (Rows{"RUN", "BREAK IN 10", "READY."}));
  const u8 counted = m->ram[0x033C];
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(m->ram[0x033C], counted);
}

TEST_P(Basic, NewAndClr) {
  ASSERT_TRUE(type("10 PRINT 1\r20 PRINT 2\r"));
  EXPECT_EQ(program().size(), 18u);
  EXPECT_EQ(run("CLR\r"), (Rows{"CLR", "READY."}));
  EXPECT_EQ(program().size(), 18u);
  EXPECT_EQ(run("NEW\r"), (Rows{"NEW", "READY."}));
  EXPECT_EQ(program(), (std::vector<u8>{0, 0}));
  EXPECT_EQ(word_at(m.get(), 0x2D), 0x0803);
  EXPECT_EQ(word_at(m.get(), 0x31), 0x0803);
  EXPECT_EQ(run("LIST\r"), (Rows{"LIST", "READY."}));
  EXPECT_EQ(run("RUN\r"), (Rows{"RUN", "READY."}));
}

TEST_P(Basic, SaveLoadAndVerifyThroughTheKernal) {
  ASSERT_TRUE(type("10 PRINT \"SAVED\"\r20 END\r"));
  const std::vector<u8> prog = program();
  EXPECT_EQ(run("SAVE \"PROG\",8\r"), (Rows{"SAVE \"PROG\",8", "READY."}));
  ASSERT_EQ(dev.files.count("PROG"), 1u);
  std::vector<u8> want = {0x01, 0x08};
  want.insert(want.end(), prog.begin(), prog.end());
  EXPECT_EQ(dev.files["PROG"], want);
  EXPECT_EQ(run("VERIFY \"PROG\",8\r"), (Rows{"VERIFY \"PROG\",8", "OK", "READY."}));
  dev.verify_mismatch = true;
  EXPECT_EQ(run("VERIFY \"PROG\",8\r"), (Rows{"VERIFY \"PROG\",8", "?VERIFY  ERROR", "READY."}));
  ASSERT_TRUE(type("NEW\r"));
  EXPECT_EQ(run("LOAD \"PROG\",8\r"), (Rows{"LOAD \"PROG\",8", "READY."}));
  EXPECT_EQ(dev.last_secondary, 0);
  EXPECT_EQ(program(), prog);
  EXPECT_EQ(word_at(m.get(), 0x31), 0x0801 + prog.size());
  EXPECT_EQ(run("RUN\r"), (Rows{"RUN", "SAVED", "READY."}));
  // The secondary address 1 loads at the file's own address.
  dev.files["CODE"] = {0x00, 0xC0, 1, 2, 3};
  EXPECT_EQ(run("LOAD \"CODE\",8,1\r"), (Rows{"LOAD \"CODE\",8,1", "READY."}));
  EXPECT_EQ(dev.last_secondary, 1);
  EXPECT_EQ(m->ram[0xC002], 3);
  // Without a device number LOAD and SAVE go to the datasette (device 1).
  run("SAVE\r");
  EXPECT_EQ(dev.last_device, 1);
}

TEST_P(Basic, LoadInAProgramRunsTheLoadedProgram) {
  dev.files["NEXT"] = {0x01, 0x08, 0x0A, 0x08, 0x05, 0x00, 0x99, '"', 'N', '"', 0x00, 0x00, 0x00};
  ASSERT_TRUE(type("10 LOAD \"NEXT\",8\r20 PRINT \"OLD\"\r"));
  EXPECT_EQ(run("RUN\r"), (Rows{"RUN", "N", "READY."}));
}

TEST_P(Basic, TheDirectoryLoadsAndLists) {
  // A directory as the disk drive sends it: a BASIC program with the disk's
  // name in reverse, one line per file, and the free blocks.
  std::vector<u8> d = {0x01, 0x08};
  auto line = [&](u16 number, const std::string& text) {
    const u16 at = u16(0x0801 + d.size() - 2);
    const u16 next = u16(at + 4 + text.size() + 1);
    d.insert(d.end(), {u8(next), u8(next >> 8), u8(number), u8(number >> 8)});
    d.insert(d.end(), text.begin(), text.end());
    d.push_back(0);
  };
  line(0, "\x12\"TEST DISK       \" 01 2A");
  line(12, "   \"GAME\"             PRG ");
  line(652, "BLOCKS FREE.             ");
  d.insert(d.end(), {0, 0});
  dev.files["$"] = d;
  EXPECT_EQ(run("LOAD \"$\",8\r"), (Rows{"LOAD \"$\",8", "READY."}));
  const Rows r = run("LIST\r");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[1], "0 \"TEST DISK       \" 01 2A");
  EXPECT_EQ(m->ram[0x0400 + 40 + 2] & 0x80, 0x80);  // the header in reverse
  EXPECT_EQ(r[2], "12    \"GAME\"             PRG");
  EXPECT_EQ(r[3], "652 BLOCKS FREE.");
  EXPECT_EQ(r[4], "READY.");
}

TEST_P(Basic, APrgWithASysStubAutostarts) {
  // 10 SYS 2061, then at 2061: INC $C000, RTS.
  const std::vector<u8> prg = {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E, '2', '0', '6', '1', 0x00,
                               0x00, 0x00, 0xEE, 0x00, 0xC0, 0x60};
  ASSERT_EQ(machine_open_file(m.get(), "game.prg", prg.data(), prg.size(), 1), 0);
  m->ram[0xC000] = 0;
  for (int i = 0; i < 400 && m->ram[0xC000] == 0; ++i) frame();
  EXPECT_EQ(m->ram[0xC000], 1);
  for (int i = 0; i < 20; ++i) frame();
  const Rows r = rows();
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[r.size() - 2], "RUN");
  EXPECT_EQ(r.back(), "READY.");
}

TEST_P(Basic, TheDiskAutostartLinesLoadAndRun) {
  // What the autostart of a disk types, through the KERNAL's idle loop.
  dev.files["FIRST"] = {0x01, 0x08, 0x0A, 0x08, 0x0A, 0x00, 0x97, '2', ',', '7', 0x00, 0x00, 0x00};
  type_text(m.get(), "LOAD\"*\",8,1\nRUN\n");
  for (int i = 0; i < 100 && m->ram[2] != 7; ++i) frame();
  EXPECT_EQ(m->ram[2], 7);
  EXPECT_EQ(dev.last_secondary, 1);
}

// The free ROMs together, on each video standard: the time to READY.
TEST(FreeRoms, BootToTheBannerAndReadyOnEveryStandard) {
  const struct {
    u32 model;
    const char* name;
  } standards[] = {{MODEL_PAL, "PAL"}, {MODEL_NTSC, "NTSC"}, {MODEL_NTSC_OLD, "old NTSC"}};
  for (const auto& s : standards) {
    auto m = free_roms_machine_new(s.model);
    ASSERT_TRUE(m);
    int frames = 0;
    while (frames < 300 && m->kernal_idle_cycle == 0) {
      machine_run_frame(m.get());
      ++frames;
    }
    ASSERT_NE(m->kernal_idle_cycle, 0u) << s.name;
    std::printf("[ figure ] free KERNAL and BASIC, %s: %d frames to READY\n", s.name, frames);
    EXPECT_EQ(test_screen_line(m.get(), 3), " 38911 BYTES FREE") << s.name;
    EXPECT_EQ(test_screen_line(m.get(), 5), "READY.") << s.name;
    ASSERT_TRUE(test_type(m.get(), "10 PRINT \"RAN\";6*7\rRUN\r")) << s.name;
    EXPECT_EQ(test_screen_line(m.get(), 8), "RAN 42") << s.name;
    EXPECT_EQ(test_screen_line(m.get(), 9), "READY.") << s.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernals, Basic, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FreeKernal" : "TestKernal"; });

}  // namespace
