// VYN BASIC's strings on the free KERNAL: string variables, literals,
// concatenation and comparison, the string functions, string space and its
// garbage collection, and strings in READ, INPUT and GET.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/builtin_roms/basic/free_roms.h"
#include "tests/support/test_machine.h"

namespace {

using Rows = std::vector<std::string>;

class FreeBasicStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    m = free_roms_machine_new();
    ASSERT_TRUE(m);
    ASSERT_TRUE(test_boot(m.get()));
  }

  // The screen after typing the text on a cleared screen, blank rows at
  // the end dropped.
  Rows screen(const std::string& text, int frames = 300) {
    EXPECT_TRUE(test_type(m.get(), "\x93" + text, frames)) << text;
    return rows();
  }

  Rows rows() const {
    Rows r;
    for (int i = 0; i < 25; ++i) r.push_back(test_screen_line(m.get(), i));
    while (!r.empty() && r.back().empty()) r.pop_back();
    return r;
  }

  // The program's lines typed after NEW, then RUN: what it printed, the
  // "RUN" row and the final READY. taken off.
  Rows run(const std::vector<std::string>& lines, int frames = 300) {
    std::string text = "NEW\r";
    for (const auto& l : lines) text += l + "\r";
    EXPECT_TRUE(test_type(m.get(), text));
    Rows r = screen("RUN\r", frames);
    if (!r.empty() && r.front() == "RUN") r.erase(r.begin());
    if (!r.empty() && r.back() == "READY.") r.pop_back();
    return r;
  }

  std::unique_ptr<Machine> m;
};

TEST_F(FreeBasicStrings, AssignmentConcatenationAndComparison) {
  EXPECT_EQ(run({"10 A$=\"HELLO\":B$=\" WORLD\":C$=A$+B$",
                 "20 PRINT C$;\"!\":PRINT A$+\"-\"+A$",
                 "30 D$=C$:C$=\"X\":PRINT D$;C$",
                 "40 E$=\"\":PRINT \"[\";E$;\"]\";E$+E$;\"]\"",
                 "50 AB$=\"ONE\":ABC$=\"TWO\":PRINT AB$;A$"}),
            (Rows{"HELLO WORLD!", "HELLO-HELLO", "HELLO WORLDX", "[]]", "TWOHELLO"}));

  // Each relation on strings, as -1 or 0; a shorter string that starts
  // another is less than it.
  struct Case {
    const char *a, *op, *b;
    int want;
  };
  const Case cases[] = {
      {"ABC", "=", "ABC", -1}, {"ABC", "=", "ABD", 0},  {"AB", "<", "ABC", -1},
      {"ABC", "<", "AB", 0},   {"B", ">", "ABC", -1},   {"", "<", "A", -1},
      {"", "=", "", -1},       {"ABC", "<>", "ABC", 0}, {"ABC", "<>", "ABc", -1},
      {"ABC", "<=", "ABC", -1}, {"ABD", ">=", "ABC", -1}, {"ABC", ">=", "ABD", 0},
  };
  for (const Case& c : cases) {
    const std::string expr = std::string("\"") + c.a + "\"" + c.op + "\"" + c.b + "\"";
    const Rows r = run({"10 X$=\"" + std::string(c.a) + "\":IF X$" + c.op + "\"" + c.b +
                            "\" THEN PRINT \"YES\":END",
                        "20 PRINT \"NO\":PRINT " + expr});
    if (c.want) EXPECT_EQ(r, Rows{"YES"}) << expr;
    else EXPECT_EQ(r, (Rows{"NO", " 0"})) << expr;
  }
}

TEST_F(FreeBasicStrings, StringFunctionsAndTheirEdges) {
  struct Case {
    const char* expr;
    const char* shown;
  };
  const Case cases[] = {
      {"LEN(\"HELLO\")", " 5 "},     {"LEN(\"\")", " 0 "},
      {"LEFT$(\"HELLO\",2)", "HE"},  {"LEFT$(\"HELLO\",0)", ""},
      {"LEFT$(\"HI\",9)", "HI"},     {"RIGHT$(\"HELLO\",3)", "LLO"},
      {"RIGHT$(\"HI\",200)", "HI"},  {"RIGHT$(\"HI\",0)", ""},
      {"MID$(\"HELLO\",2,3)", "ELL"}, {"MID$(\"HELLO\",2)", "ELLO"},
      {"MID$(\"HELLO\",4,9)", "LO"}, {"MID$(\"HELLO\",6)", ""},
      {"MID$(\"HELLO\",9,2)", ""},   {"MID$(\"HELLO\",3,0)", ""},
      {"CHR$(65)+CHR$(66)", "AB"},   {"ASC(\"A\")", " 65 "},
      {"ASC(CHR$(200))", " 200 "},   {"STR$(123)", " 123"},
      {"STR$(-45)", "-45"},          {"STR$(0)", " 0"},
      {"LEN(STR$(-2147483647))", " 11 "},
      {"VAL(\"123\")", " 123 "},     {"VAL(\"  -42XY\")", "-42 "},
      {"VAL(\"+7\")", " 7 "},        {"VAL(\"JUNK\")", " 0 "},
      {"VAL(\"\")", " 0 "},          {"VAL(\"3.75\")", " 3 "},
      {"VAL(STR$(-9))+1", "-8 "},    {"LEFT$(MID$(\"ABCDEF\",2),2)+RIGHT$(\"XYZ\",1)", "BCZ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run({std::string("10 PRINT \"[\";") + c.expr + ";\"]\""}),
              Rows{std::string("[") + c.shown + "]"})
        << c.expr;
  }
  // The original string is not changed by taking parts of it.
  EXPECT_EQ(run({"10 A$=\"ABCDE\":B$=MID$(A$,2,2):C$=LEFT$(A$,1)", "20 PRINT A$;\" \";B$;C$"}),
            Rows{"ABCDE BCA"});
}

TEST_F(FreeBasicStrings, TheDocumentedErrors) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"10 A$=5", "?TYPE MISMATCH  ERROR IN 10"},
      {"10 A=\"X\"", "?TYPE MISMATCH  ERROR IN 10"},
      {"10 PRINT \"A\"+1", "?TYPE MISMATCH  ERROR IN 10"},
      {"10 IF \"A\"=1 THEN 10", "?TYPE MISMATCH  ERROR IN 10"},
      {"10 PRINT LEN(5)", "?TYPE MISMATCH  ERROR IN 10"},
      {"10 PRINT LEFT$(5,1)", "?TYPE MISMATCH  ERROR IN 10"},
      {"10 PRINT CHR$(\"A\")", "?TYPE MISMATCH  ERROR IN 10"},
      {"10 PRINT -\"A\"", "?TYPE MISMATCH  ERROR IN 10"},
      {"10 PRINT ASC(\"\")", "?ILLEGAL QUANTITY  ERROR IN 10"},
      {"10 PRINT MID$(\"AB\",0)", "?ILLEGAL QUANTITY  ERROR IN 10"},
      {"10 PRINT CHR$(256)", "?ILLEGAL QUANTITY  ERROR IN 10"},
      {"10 PRINT LEFT$(\"AB\",-1)", "?ILLEGAL QUANTITY  ERROR IN 10"},
      {"10 FOR A$=1 TO 2", "?TYPE MISMATCH  ERROR IN 10"},
  };
  for (const Case& c : cases) EXPECT_EQ(run({c.line}), Rows{c.error}) << c.line;

  // VAL's overflow leaves the program text as it was.
  EXPECT_EQ(run({"10 PRINT VAL(\"99999999999\")"}), Rows{"?OVERFLOW  ERROR IN 10"});
  EXPECT_EQ(screen("LIST\r")[1], "10 PRINT VAL(\"99999999999\")");

  // 255 characters are a string; one more is too long.
  EXPECT_EQ(run({"10 A$=\"\":FOR I=1 TO 255:A$=A$+CHR$(64+(I AND 15)):NEXT",
                 "20 PRINT LEN(A$):B$=A$+\"X\""}),
            (Rows{" 255", "?STRING TOO LONG  ERROR IN 20"}));
}

TEST_F(FreeBasicStrings, GarbageIsCollectedWhenStringSpaceRunsOut) {
  // String space is about 38900 bytes: 400 passes of a 200-character
  // string made afresh from pieces fill it twice over; the strings kept
  // across the loop are intact after it.
  EXPECT_EQ(run({"10 K$=\"KEEP\"+\"ME\":L$=\"AB\"",
                 "20 FOR I=1 TO 400:T$=\"\":FOR J=1 TO 20:T$=T$+\"0123456789\"",
                 "30 NEXT J:IF I=200 THEN M$=LEFT$(T$,3)+L$",
                 "40 NEXT I:PRINT K$;\" \";L$;\" \";M$;LEN(T$)",
                 "50 PRINT FRE(0)+65536>38000"},
                30000),
            (Rows{"KEEPME AB 012AB 200", "-1"}));

  // With MEMSIZ lowered to $0C00 (POKE 55/56, then CLR) string space is
  // a few hundred bytes: temporary strings are collected many times over;
  // strings still in use that fill it leave no room for another.
  const Rows r = run({"10 POKE 55,0:POKE 56,12:CLR:A$=\"\":FOR I=1 TO 200:A$=A$+\"X\":NEXT",
                 "20 FOR I=1 TO 300:B$=LEFT$(A$,150)+STR$(I):NEXT:PRINT LEN(A$);B$",
                 "30 C$=A$+\"\":D$=A$+\"\":E$=A$+\"\":PRINT \"NOT HERE\""},
                     3000);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0] + r[1] + r[2] + r[3], " 200 " + std::string(150, 'X') + " 300");
  EXPECT_EQ(r[4], "?OUT OF MEMORY  ERROR IN 30");
}

TEST_F(FreeBasicStrings, ArraysOfEachTypeAndOfMoreThanOneDimension) {
  EXPECT_EQ(run({"10 DIM A(3,4),B%(20),C$(2,2,2)", "15 FOR I=0 TO 3:FOR J=0 TO 4:A(I,J)=I*10+J:NEXT J,I",
                 "20 B%(20)=-300:B%(0)=7:C$(2,1,0)=\"HI\":C$(0,0,0)=C$(2,1,0)+\"!\"",
                 "30 PRINT A(2,3);A(3,4);A(0,0);B%(20);B%(0);B%(1);",
                 "35 PRINT C$(2,1,0);C$(0,0,0);\"[\";C$(1,1,1);\"]\"",
                 "40 X=5:PRINT A(1,X-1)+A(X-4,0);D(10);E$(3);\"[\";E$(10);\"]\""}),
            (Rows{" 23  34  0 -300  7  0 HIHI![]", " 24  0 []"}));
  // The documented layout: after the name, the size, the number of
  // dimensions and each size (high byte first), the elements follow.
  ASSERT_EQ(run({"10 DIM Z%(2,1):Z%(1,1)=258"}).size(), 0u);
  const u16 arytab = u16(m->ram[0x2F] | m->ram[0x30] << 8);
  const u16 strend = u16(m->ram[0x31] | m->ram[0x32] << 8);
  EXPECT_EQ(strend - arytab, 5 + 2 * 2 + 2 * 3 * 2);
  EXPECT_EQ(m->ram[arytab], 'Z' | 0x80);
  EXPECT_EQ(m->ram[arytab + 1], 0x80);
  EXPECT_EQ(m->ram[arytab + 2], strend - arytab);
  EXPECT_EQ(m->ram[arytab + 4], 2);
  // Z%(1,1) is element 1 + 3 * 1 = 4, high byte first.
  EXPECT_EQ(m->ram[arytab + 9 + 8], 1);
  EXPECT_EQ(m->ram[arytab + 9 + 9], 2);

  // A new simple variable made while arrays exist moves them; an element
  // being assigned moves with them.
  EXPECT_EQ(run({"10 DIM A(5):A(5)=9:A(2)=Q1+4:A(3)=A(5)+Q2+1", "20 PRINT A(2);A(3);A(5);Q1"}),
            (Rows{" 4  10  9  0"}));
  // Many string elements survive garbage collection (MEMSIZ lowered).
  EXPECT_EQ(run({"10 POKE 55,0:POKE 56,14:CLR:DIM S$(40):FOR I=0 TO 40:S$(I)=STR$(I*I):NEXT",
                 "20 FOR K=1 TO 50:FOR I=0 TO 40:T$=S$(I)+S$(40-I):NEXT I,K",
                 "30 FOR I=0 TO 40:IF VAL(S$(I))<>I*I THEN PRINT \"BAD\";I", "40 NEXT:PRINT S$(40);T$"},
                3000),
            (Rows{" 1600 1600 0"}));

  const struct {
    const char* line;
    const char* error;
  } errors[] = {
      {"10 PRINT A(11)", "?BAD SUBSCRIPT  ERROR IN 10"},
      {"10 DIM A(3):A(4)=1", "?BAD SUBSCRIPT  ERROR IN 10"},
      {"10 DIM A(3):PRINT A(1,1)", "?BAD SUBSCRIPT  ERROR IN 10"},
      {"10 DIM A(3,3):PRINT A(3,4)", "?BAD SUBSCRIPT  ERROR IN 10"},
      {"10 PRINT A(-1)", "?ILLEGAL QUANTITY  ERROR IN 10"},
      {"10 DIM A(3):DIM A(3)", "?REDIM'D ARRAY  ERROR IN 10"},
      {"10 A(1)=1:DIM A(20)", "?REDIM'D ARRAY  ERROR IN 10"},
      {"10 DIM A$(2):A$(1)=1", "?TYPE MISMATCH  ERROR IN 10"},
      {"10 DIM A(30000)", "?OUT OF MEMORY  ERROR IN 10"},
      {"10 DIM A(200,200,200)", "?OUT OF MEMORY  ERROR IN 10"},
  };
  for (const auto& e : errors) EXPECT_EQ(run({e.line}), Rows{e.error}) << e.line;
  // An array and a simple variable of the same name are different.
  EXPECT_EQ(run({"10 A=5:A(1)=6:A$=\"S\":A$(1)=\"T\":A%(1)=7:PRINT A;A(1);A$;A$(1);A%(1)"}),
            (Rows{" 5  6 ST 7"}));
}

TEST_F(FreeBasicStrings, StringsInReadInputAndGet) {
  EXPECT_EQ(run({"10 READ A$,B$,N,C$:PRINT \"[\";A$;\"][\";B$;\"]\";N;\"[\";C$;\"]\"",
                 "20 DATA \"QUOTED, TEXT\",  BARE WORDS ,7,", "30 READ D$:PRINT D$",
                 "40 DATA LAST"}),
            (Rows{"[QUOTED, TEXT][BARE WORDS ] 7 []", "LAST"}));
  EXPECT_EQ(run({"10 READ A$", "20 DATA \"X\"Y"}), Rows{"?SYNTAX  ERROR IN 10"});

  ASSERT_TRUE(test_type(m.get(), "NEW\r10 INPUT \"NAME\";N$,A\r20 PRINT N$;A;LEN(N$)\r"));
  ASSERT_TRUE(test_type(m.get(), "\x93RUN\r"));
  ASSERT_TRUE(test_type(m.get(), "JOHN SMITH,42\r"));
  Rows r = rows();
  ASSERT_GE(r.size(), 4u) << ::testing::PrintToString(r);
  EXPECT_EQ(r[1], "NAME? JOHN SMITH,42");
  EXPECT_EQ(r[2], "JOHN SMITH 42  10");
  // The typed line is copied: the next line typed does not change it.
  ASSERT_TRUE(test_type(m.get(), "NEW\r10 INPUT A$:INPUT B$:PRINT A$;B$\r"));
  ASSERT_TRUE(test_type(m.get(), "\x93RUN\r"));
  ASSERT_TRUE(test_type(m.get(), "FIRST\r"));
  ASSERT_TRUE(test_type(m.get(), "SECOND\r"));
  r = rows();
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(r[3], "FIRSTSECOND");

  ASSERT_TRUE(test_type(m.get(), "NEW\r10 GET K$:IF K$=\"\" THEN 10\r20 PRINT \"KEY \";K$;ASC(K$)\r"));
  EXPECT_FALSE(test_type(m.get(), "\x93RUN\r", 20));  // waiting for a key
  ASSERT_TRUE(test_type(m.get(), "Q"));
  r = rows();
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[1], "KEY Q 81");
}

// INPUT# and GET# on a file opened to the keyboard (device 0): the file
// becomes the input through CHKIN, the values are read from it, and CLRCHN
// gives the input back.
TEST_F(FreeBasicStrings, InputAndGetFromAFile) {
  ASSERT_TRUE(test_type(m.get(), "NEW\r10 OPEN 1,0:INPUT#1,A$,B:GET#1,K$:CLOSE 1\r"
                                 "20 PRINT \"[\";A$;\"]\";B+1;LEN(K$)\r"));
  ASSERT_TRUE(test_type(m.get(), "\x93RUN\r"));
  ASSERT_TRUE(test_type(m.get(), "FROM FILE,41\r"));
  const Rows r = rows();
  ASSERT_GE(r.size(), 3u) << ::testing::PrintToString(r);
  EXPECT_EQ(r[2], "[FROM FILE] 42  0");
  EXPECT_EQ(screen("INPUT#9,A$\r"), (Rows{"INPUT#9,A$", "?FILE NOT OPEN  ERROR", "READY."}));
  EXPECT_EQ(screen("GET#9,A$\r"), (Rows{"GET#9,A$", "?FILE NOT OPEN  ERROR", "READY."}));
}

TEST_F(FreeBasicStrings, ADirectModeStringOutlivesItsLine) {
  EXPECT_EQ(screen("A$=\"TYPED\"\r").back(), "READY.");
  EXPECT_EQ(screen("PRINT \"1234567890\":PRINT A$\r"),
            (Rows{"PRINT \"1234567890\":PRINT A$", "1234567890", "TYPED", "READY."}));
}

}  // namespace
