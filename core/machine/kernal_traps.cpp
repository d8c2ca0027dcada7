// LOAD and SAVE on device 8 served straight from the attached disk image
// while no drive is emulated: the KERNAL's LOAD and SAVE reach their device
// dispatch, the trap does the whole job and returns to the caller as the
// KERNAL would.
#include <cstring>

#include "core/drives/disk.h"
#include "core/drives/iec.h"
#include "core/machine/kernal.h"

namespace {

// KERNAL variables in zero page.
constexpr u16 ZP_STATUS = 0x90, ZP_END = 0xAE, ZP_NAME_LEN = 0xB7, ZP_SECONDARY = 0xB9, ZP_DEVICE = 0xBA,
              ZP_NAME = 0xBB, ZP_SAVE_START = 0xC1, ZP_LOAD_ADDR = 0xC3;
constexpr int ERR_NOT_FOUND = 4, ERR_MISSING_NAME = 8;
// Two load address bytes plus a full 64K of data.
constexpr u32 IMAGE_CAP = 65538;

// The file image being built (load address, then the data). Not part of the
// machine: it only lives inside one trapped call.
u8 g_image[IMAGE_CAP];

// The length comes from one byte, so at most 255 of the bytes are used.
struct Name {
  u8 bytes[256];
  int n;
};

u16 word_at(const Machine* m, u16 a) { return u16(m->ram[a] | m->ram[u16(a + 1)] << 8); }

Name read_name(Machine* m) {
  Name nm{};
  nm.n = m->ram[ZP_NAME_LEN];
  const u16 at = word_at(m, ZP_NAME);
  // Read through the CPU's current memory map, unlike the zero-page variables, which come straight
  // from RAM.
  for (int i = 0; i < nm.n; ++i) nm.bytes[i] = mem_read(m, u16(at + i));
  return nm;
}

// An RTS without bus cycles, then the one machine cycle the trapped routine
// costs.
int trap_return(Machine* m) {
  Cpu65xx& c = m->cpu;
  const u8 lo = m->ram[0x100 + u8(c.sp + 1)];
  const u8 hi = m->ram[0x100 + u8(c.sp + 2)];
  c.sp = u8(c.sp + 2);
  // JSR pushes the address of its own last byte, hence the + 1: with $56 and $12 on the stack,
  // execution resumes at $1257. The u8 casts keep the stack pointer wrapping inside page one.
  c.pc = u16((hi << 8 | lo) + 1);
  machine_cycle(m);
  return 1;
}

// Carry set with the error number in A is how the KERNAL's caller learns of a failure; only a
// missing file also marks the status byte.
int error_exit(Machine* m, int error) {
  m->cpu.p |= CPU_C;
  m->cpu.a = u8(error);
  if (error == ERR_NOT_FOUND) m->ram[ZP_STATUS] |= 0x02;
  return trap_return(m);
}

int directory_track(const DiskImage* d) { return d->is_d81 ? 40 : 18; }

// Takes the whole directory entry, not the name. A name of the full 16 characters has no $A0
// padding, so the count stops there.
int entry_name_length(const u8* e) {
  int k = 0;
  while (k < 16 && e[5 + k] != 0xA0) ++k;
  return k;
}

// '*' accepts whatever is left, even nothing, and ends the pattern; '?' needs a character to stand
// for. "AB?" matches "ABC" but not "AB", and "AB*" matches both.
bool name_matches(const u8* p, int m, const u8* e, int k) {
  for (int i = 0; i < m; ++i) {
    if (p[i] == '*') return true;
    if (i >= k || (p[i] != '?' && p[i] != e[i])) return false;
  }
  return m == k;
}

// The directory chain: at most 64 sectors, calling f(sector) for each.
template <class F>
bool walk_directory(DiskImage* d, F f) {
  // The first two bytes of the header sector link to the first directory sector. The result is
  // false only for an unreadable sector; a stop asked for by f still counts as success.
  const int t = directory_track(d);
  const u8* header = disk_sector_read(d, t, 0);
  if (header == nullptr) return false;
  int track = header[0], sector = header[1];
  for (int i = 0; i < 64 && track != 0; ++i) {
    const u8* s = disk_sector_read(d, track, sector);
    if (s == nullptr) return false;
    if (!f(s)) return true;
    track = s[0];
    sector = s[1];
  }
  return true;
}

// The file's chain into g_image; its length, or -1 when it cannot be read.
long read_chain(DiskImage* d, int track, int sector) {
  if (track == 0) return -1;
  u32 len = 0;
  for (int i = 0; i < 3200; ++i) {
    const u8* s = disk_sector_read(d, track, sector);
    if (s == nullptr) return -1;
    // A zero track link marks the last sector, whose second byte is the index of its last used
    // byte: 2 means one data byte, 255 means all 254.
    const u32 take = s[0] != 0 ? 254 : (s[1] >= 2 ? s[1] - 1u : 0);
    const u32 room = IMAGE_CAP - len;
    std::memcpy(g_image + len, s + 2, take < room ? take : room);
    len += take < room ? take : room;
    // A chain that loops back on itself ends here too, once its 259th sector fills the image.
    if (s[0] == 0 || len == IMAGE_CAP) break;
    track = s[0];
    sector = s[1];
  }
  return long(len);
}

long find_file(DiskImage* d, const u8* p, int m) {
  int track = -1, sector = 0;
  walk_directory(d, [&](const u8* s) {
    for (int e = 0; e < 8; ++e) {
      const u8* en = s + e * 32;
      const u8 type = en[2];
      const int kind = type & 7;
      // Skips entries without the closed bit and types other than SEQ, PRG and USR (1 to 3).
      if (!(type & 0x80) || kind < 1 || kind > 3) continue;
      if (name_matches(p, m, en + 5, entry_name_length(en))) {
        track = en[3];
        sector = en[4];
        // Stops the walk, so the first match in directory order wins.
        return false;
      }
    }
    return true;
  });
  return track < 0 ? -1 : read_chain(d, track, sector);
}

// Builds the listing as a BASIC program in g_image. Each line is a begin, its text and an end,
// because end patches the link that begin left as zeros. Bytes beyond the image's capacity are
// dropped.
struct Basic {
  u32 len = 2;  // after the load address
  u32 line_start = 0;
  void byte(u8 v) {
    if (len < IMAGE_CAP) g_image[len++] = v;
  }
  void begin(u16 number) {
    line_start = len;
    byte(0);
    byte(0);
    byte(u8(number));
    byte(u8(number >> 8));
  }
  void text(const char* s) {
    while (*s) byte(u8(*s++));
  }
  // The link is the address just after the line's terminating 0.
  void end() {
    byte(0);
    // Index 2 of the image sits at $0801. The 30-byte title line brings len to 32, so its link is
    // $081F.
    const u16 next = u16(0x0801 + len - 2);
    g_image[line_start] = u8(next);
    g_image[line_start + 1] = u8(next >> 8);
  }
};

void spaced(Basic& b, const u8* s, int n) {
  for (int i = 0; i < n; ++i) b.byte(s[i] == 0xA0 ? ' ' : s[i]);
}

u32 free_blocks(DiskImage* d) {
  u32 free = 0;
  if (d->is_d81) {
    for (int bam = 1; bam <= 2; ++bam) {
      const u8* s = disk_sector_read(d, 40, bam);
      if (s == nullptr) continue;
      for (int i = 0; i < 40; ++i) {
        // Each of the two sectors covers 40 tracks with 6-byte entries that start with the free
        // count. The directory track is left out of the total, as track 18 is below.
        const int track = (bam - 1) * 40 + i + 1;
        if (track != 40) free += s[16 + 6 * i];
      }
    }
    return free;
  }
  const u8* h = disk_sector_read(d, 18, 0);
  if (h == nullptr) return 0;
  for (int t = 1; t <= 35; ++t)
    if (t != 18) free += h[4 * t];
  return free;
}

long directory_listing(DiskImage* d) {
  const u8* h = disk_sector_read(d, directory_track(d), 0);
  if (h == nullptr) return -1;
  const int name_at = d->is_d81 ? 4 : 144, id_at = d->is_d81 ? 22 : 162, dos_at = d->is_d81 ? 25 : 165;
  u8 header[256];
  std::memcpy(header, h, 256);
  g_image[0] = 0x01;
  g_image[1] = 0x08;
  Basic b;
  b.begin(0);
  b.byte(0x12);
  b.byte('"');
  spaced(b, header + name_at, 16);
  b.byte('"');
  b.byte(' ');
  spaced(b, header + id_at, 2);
  b.byte(' ');
  spaced(b, header + dos_at, 2);
  b.end();
  static const char* const TYPES[8] = {"DEL", "SEQ", "PRG", "USR", "REL", "???", "???", "???"};
  walk_directory(d, [&](const u8* s) {
    // The limit leaves room for one more entry line of at most 31 bytes and the 32 bytes that
    // close the listing.
    for (int e = 0; e < 8 && b.len < 65410; ++e) {
      const u8* en = s + e * 32;
      const u8 type = en[2];
      if (type == 0) continue;
      const u16 blocks = u16(en[30] | en[31] << 8);
      b.begin(blocks);
      // BASIC prints the block count as the line number, so fewer digits get more spaces and the
      // names line up.
      b.text(blocks < 10 ? "   " : blocks < 100 ? "  " : " ");
      b.byte('"');
      const int k = entry_name_length(en);
      for (int i = 0; i < k; ++i) b.byte(en[5 + i]);
      b.byte('"');
      for (int i = k; i < 16; ++i) b.byte(' ');
      b.byte((type & 0x80) ? ' ' : '*');
      b.text(TYPES[type & 7]);
      b.byte((type & 0x40) ? '<' : ' ');
      b.end();
    }
    return b.len < 65410;
  });
  b.begin(u16(free_blocks(d)));
  b.text("BLOCKS FREE.             ");
  b.end();
  // A zero link after the last line ends the BASIC program.
  b.byte(0);
  b.byte(0);
  return long(b.len);
}

// When one of these conditions fails the trap returns 0 before changing anything, and the ROM
// routine carries on.
bool trap_applies(const Machine* m) {
  return kernal_is_standard(m) && !drive_any_active(m) && m->ram[ZP_DEVICE] == 8 && m->disk.attached;
}

}  // namespace

int kernal_load_trap(Machine* m) {
  if (!trap_applies(m)) return 0;
  const bool verify = m->cpu.a != 0;
  const Name nm = read_name(m);
  if (nm.n == 0) return error_exit(m, ERR_MISSING_NAME);
  const u8* p = nm.bytes;
  int n = nm.n;
  // Drops a one-character drive prefix: "0:GAME" becomes "GAME", while "0:" alone counts as a
  // missing name.
  if (n != 1 && p[1] == ':') {
    p += 2;
    n -= 2;
    if (n == 0) return error_exit(m, ERR_MISSING_NAME);
  }
  const long len = n == 1 && p[0] == '$' ? directory_listing(&m->disk) : find_file(&m->disk, p, n);
  // Covers both the -1 of a failed search or read and a file too short to hold a load address.
  if (len < 2) return error_exit(m, ERR_NOT_FOUND);
  // Secondary address 0 loads where the caller asked; otherwise the file's first two bytes decide.
  const u16 addr = m->ram[ZP_SECONDARY] != 0 ? u16(g_image[0] | g_image[1] << 8) : word_at(m, ZP_LOAD_ADDR);
  u32 count = u32(len - 2);
  // Data past $FFFF is cut off, not wrapped: 32 bytes for $FFF0 leave 16.
  if (addr + count > 0x10000) count = 0x10000 - addr;
  bool differs = false;
  if (verify) {
    // VERIFY compares with what is in memory where the file would go.
    for (u32 i = 0; i < count && !differs; ++i) differs = mem_read(m, u16(addr + i)) != g_image[2 + i];
  } else {
    // Goes to RAM directly, so the bytes land beneath any ROM or I/O mapped there. The copy may
    // cover zero page and the stack, so the results are stored after it, and trap_return then
    // takes its return address from the loaded bytes.
    std::memcpy(m->ram + addr, g_image + 2, count);
  }
  const u16 end = u16(addr + count);
  m->cpu.p &= u8(~CPU_C);
  m->ram[ZP_END] = u8(end);
  m->ram[ZP_END + 1] = u8(end >> 8);
  // $40 is end of file; $50 adds the VERIFY mismatch bit. A mismatch still returns with carry
  // clear, so only the status tells the caller.
  m->ram[ZP_STATUS] = differs ? 0x50 : 0x40;
  m->cpu.x = u8(end);
  m->cpu.y = u8(end >> 8);
  return trap_return(m);
}

int kernal_save_trap(Machine* m) {
  if (!trap_applies(m)) return 0;
  const Name nm = read_name(m);
  if (nm.n == 0) return error_exit(m, ERR_MISSING_NAME);
  const u8* p = nm.bytes;
  int n = nm.n;
  int replace = 0;
  if (p[0] == '@') {
    if (n == 1) return error_exit(m, ERR_MISSING_NAME);
    replace = 1;
    ++p;
    --n;
  }
  // Looks for the drive prefix's colon in the first three characters only: "@0:GAME" has lost its
  // '@' by now and becomes "GAME". A later colon stays in the name.
  for (int i = 0; i < 3 && i < n; ++i) {
    if (p[i] == ':') {
      p += i + 1;
      n -= i + 1;
      if (n == 0) return error_exit(m, ERR_MISSING_NAME);
      break;
    }
  }
  const u16 start = word_at(m, ZP_SAVE_START), end = word_at(m, ZP_END);
  g_image[0] = u8(start);
  g_image[1] = u8(start >> 8);
  u32 len = 2;
  // The end address is exclusive, so at most 65535 bytes follow the load address and the image
  // cannot overflow. Memory is read as the CPU sees it, ROM included where mapped.
  for (u32 a = start; a < end; ++a) g_image[len++] = mem_read(m, u16(a));
  const int dos = disk_write_file(&m->disk, p, n, replace, g_image, len);
  // The program sees no error, as with the real drive, which reports it on
  // its command channel; the user is told through the front end.
  if (dos != DOS_OK) m->trap_dos_error = u8(dos);
  m->cpu.p &= u8(~CPU_C);
  m->ram[ZP_STATUS] = 0;
  return trap_return(m);
}

// Words the code that kernal_save_trap leaves in trap_dos_error; codes not listed give the empty
// string.
const char* dos_error_text(int error) {
  switch (error) {
    case DOS_ERR_WRITE_PROTECT: return "26, WRITE PROTECT ON";
    case DOS_ERR_FILE_EXISTS: return "63, FILE EXISTS";
    case DOS_ERR_DISK_FULL: return "72, DISK FULL";
    default: return "";
  }
}
