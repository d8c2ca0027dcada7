// The floppy controller's commands, run one drive cycle and one byte time
// at a time, and the MFM track it sees, made up from the D81's sectors.
#include "core/drives/wd1772.h"

#include <array>
#include <cstring>

#include "core/drives/disk.h"
#include "core/machine/machine.h"

namespace {

// Entry i is what eight shifts do to a CRC whose top byte is i, so fdc_crc_byte can take a whole
// byte with one lookup. For i = 1, seven shifts bring 0x0100 to 0x8000 and the eighth shifts the
// set bit out and leaves 0x1021.
constexpr std::array<u16, 256> make_crc_table() {
  std::array<u16, 256> t{};
  for (u32 i = 0; i < 256; ++i) {
    u16 c = u16(i << 8);
    for (int b = 0; b < 8; ++b) c = u16((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
    t[i] = c;
  }
  return t;
}
constexpr std::array<u16, 256> CRC_TABLE = make_crc_table();

// The CRC after the three 0xA1 sync bytes and the address mark.
u16 mark_crc(u8 mark) {
  // The preset is 0xFFFF and the sync bytes count too: after three 0xA1 the value is 0xCDB4, and
  // the mark 0xFE makes it 0xB230. ID and data fields both start from here, so reading and making
  // up the track must share it.
  u16 c = 0xFFFF;
  for (int i = 0; i < 3; ++i) c = fdc_crc_byte(c, 0xA1);
  return fdc_crc_byte(c, mark);
}

// Layout of one sector, by offset within its 609 bytes.
constexpr u32 ID_MARKS = 12;     // three 0xA1, then 0xFE
constexpr u32 ID_FIELD = 16;     // cylinder, side, sector, size code
constexpr u32 ID_CRC = 20;
constexpr u32 DATA_MARKS = 56;   // three 0xA1, then 0xFB
constexpr u32 DATA_FIELD = 60;
constexpr u32 DATA_CRC = 572;
// The remaining 35 bytes, up to 609, are gap.
constexpr u32 DATA_END = 574;

constexpr u8 GAP = 0x4E;
constexpr u8 SYNC = 0xA1;
constexpr u8 ID_MARK = 0xFE;
constexpr u8 DATA_MARK = 0xFB;
constexpr u8 DELETED_MARK = 0xF8;
constexpr u8 WRITE_MARK = 0xF5;  // written as a sync byte by write track

Wd1772& fdc(Machine* m) { return m->drive1581.fdc; }
bool type1(const Wd1772& f) { return (f.command & 0x80) == 0; }
bool is_write_sector(const Wd1772& f) { return (f.command & 0xE0) == 0xA0; }
// Force interrupt is handled in fdc_write and never stored as a command, so 0xF0 and above can
// only be write track.
bool is_write_track(const Wd1772& f) { return f.command >= 0xF0; }

// Ends a command. The error is added to flags already set, such as lost data, and DRQ is left
// alone so that a last byte can still be fetched.
void finish(Wd1772& f, u8 error) {
  f.status = u8((f.status & ~FDC_BUSY) | error);
  f.intrq = 1;
  f.state = FDC_IDLE;
  f.idle_index_count = 0;
}

void deliver(Wd1772& f, u8 v) {
  // The previous byte was not fetched in time: it is overwritten and the command runs on, with
  // only the flag to tell.
  if (f.drq) f.status |= FDC_LOST_DATA;
  f.data_reg = v;
  f.drq = 1;
}

void sector_done(Wd1772& f) {
  // Bit 4 asks for multiple sectors. Started at sector 9, the command does 9 and 10, then looks
  // for 11, which this track lacks, and the index count ends it with FDC_NOT_FOUND.
  if (f.command & 0x10) {
    ++f.sector_reg;
    f.state = FDC_FIND_ID;
    f.index_count = 0;
  } else {
    finish(f, 0);
  }
}

u16 id_crc_of(const u8* id) { return fdc_crc(mark_crc(ID_MARK), id, 4); }

bool id_crc_good(const Wd1772& f) {
  return id_crc_of(f.id_buf) == u16(f.id_buf[4] << 8 | f.id_buf[5]);
}

void verify_or_finish(Wd1772& f) {
  if (f.command & 0x04) {
    f.state = FDC_VERIFY_SETTLE;
    f.delay = FDC_VERIFY_DELAY;
  } else {
    finish(f, 0);
  }
}

// One step of a type I command: the head moves (or, at the inner stop,
// only the pulse goes out) and the step rate passes; or the stepping is
// complete.
void step(Machine* m) {
  Wd1772& f = fdc(m);
  Drive1581& d = m->drive1581;
  bool inward;
  if (f.command <= 0x1F) {
    // Seek and restore come back here after each step, so the comparison both ends the command and
    // handles a seek that is already there.
    if (f.track_reg == f.data_reg) return verify_or_finish(f);
    // The direction is kept because a later plain step command (0x20-0x3F) repeats it.
    f.step_in = f.track_reg < f.data_reg;
    inward = f.step_in;
    if (inward) {
      ++f.track_reg;
    } else if (d.cylinder != 0) {
      --f.track_reg;
    }
  } else {
    if (f.command >= 0x40) f.step_in = f.command < 0x60;
    inward = f.step_in;
    // Without bit 4 the head moves but the track register stays, so the two may differ afterwards.
    const bool update = (f.command & 0x10) != 0;
    if (inward) {
      if (update) ++f.track_reg;
    } else if (d.cylinder != 0 && update) {
      --f.track_reg;
    }
  }
  if (inward) {
    if (d.cylinder <= DRIVE1581_LAST_CYLINDER - 1) ++d.cylinder;
  } else {
    if (d.cylinder == 0) {
      // The track 0 sensor: the register follows the head.
      f.track_reg = 0;
      return verify_or_finish(f);
    }
    --d.cylinder;
  }
  // A step with a disk in the drive clears the change flag. Stepping out at cylinder 0 returns
  // above and leaves it set.
  if (drive1581_has_disk(m)) d.disk_changed = 0;
  f.state = FDC_STEPPING;
  f.delay = FDC_STEP_RATE[f.command & 3];
}

void start(Machine* m) {
  Wd1772& f = fdc(m);
  f.index_count = 0;
  f.mark_count = 0;
  f.id_count = 0;
  if (!type1(f)) {
    if ((is_write_sector(f) || is_write_track(f)) && drive1581_write_protected(m))
      return finish(f, FDC_WRITE_PROTECT);
    f.state = FDC_SETTLE;
    // Without the settle bit the delay is 1, not 0: fdc_tick ignores a delay of 0, and the command
    // would stay in FDC_SETTLE.
    f.delay = (f.command & 0x04) ? FDC_SETTLE_DELAY : 1;
    return;
  }
  if (f.command <= 0x0F) {
    // Restore is run as a seek from 0xFF to 0. From cylinder 3, three steps bring the head to 0
    // with the register at 0xFC; the next call finds the head at the stop and sets the register to
    // 0.
    f.track_reg = 0xFF;
    f.data_reg = 0;
  }
  step(m);
}

// The sixth ID byte has been collected.
void id_complete(Machine* m) {
  Wd1772& f = fdc(m);
  switch (f.state) {
    case FDC_VERIFY:
      // An ID that fails is ignored and the search goes on; fdc_index gives up after the sixth
      // index pulse.
      if (id_crc_good(f) && f.id_buf[0] == f.track_reg) finish(f, 0);
      break;
    case FDC_FIND_ID:
      // The side byte of the ID is not compared.
      if (id_crc_good(f) && f.id_buf[0] == f.track_reg && f.id_buf[2] == f.sector_reg) {
        f.target[0] = f.id_buf[0];
        // The side is fixed here, so a side change during the write does not redirect the sector
        // when it is stored.
        f.target[1] = drive1581_side(&m->drive1581);
        f.target[2] = f.id_buf[2];
        f.byte_count = 0;
        f.state = is_write_sector(f) ? FDC_WRITE_PREAMBLE : FDC_FIND_DATA;
      }
      break;
    default:  // read address
      if (!id_crc_good(f)) f.status |= FDC_CRC_ERROR;
      // Read address puts the cylinder byte of the ID into the sector register, not the track
      // register.
      f.sector_reg = f.id_buf[0];
      f.state = FDC_ADDRESS_DONE;
      f.delay = FDC_ADDRESS_DELAY;
      break;
  }
}

void store_sector(Machine* m, int cylinder, int side, int sector, const u8* bytes) {
  // A position for which the image yields no sector is dropped without an error.
  if (u8* s = disk_d81_sector(m, cylinder, side, sector)) {
    std::memcpy(s, bytes, FDC_SECTOR_SIZE);
    m->disk.modified = 1;
  }
}

void write_track_byte(Machine* m) {
  Wd1772& f = fdc(m);
  u8 b = f.data_reg;
  if (f.drq) {
    f.status |= FDC_LOST_DATA;
    b = 0;
  }
  // Checked before the fields below, so 0xF5 is never stored as an ID or data byte and does not
  // advance wt_index.
  if (b == WRITE_MARK) {
    if (f.mark_count != 255) ++f.mark_count;
  } else {
    const bool after_mark = f.mark_count != 0;
    f.mark_count = 0;
    // wt_sub is 0 between fields, 1 while the four ID bytes are collected and 2 while the data is.
    if (f.wt_sub == 1) {
      f.wt_id[f.wt_index++] = b;
      if (f.wt_index == 4) f.wt_sub = 0;
    } else if (f.wt_sub == 2) {
      f.buffer[f.wt_index++] = b;
      if (f.wt_index == FDC_SECTOR_SIZE) {
        // Only the sector number comes from the written ID. Cylinder and side are those of the
        // head, whatever the ID claims.
        store_sector(m, m->drive1581.cylinder, drive1581_side(&m->drive1581), f.wt_id[2], f.buffer);
        f.wt_sub = 0;
      }
    } else if (after_mark && (b == ID_MARK || b == DATA_MARK || b == DELETED_MARK)) {
      f.wt_sub = b == ID_MARK ? 1 : 2;
      f.wt_index = 0;
    }
  }
  f.drq = 1;
}

// Looking for an ID field (verify, read/write sector, read address).
// Returns whether v was taken as an ID byte.
bool find_id_byte(Machine* m, u8 v) {
  Wd1772& f = fdc(m);
  if (f.id_count != 0) {
    // id_count runs from 6 down to 1, so the bytes land in id_buf[0] to id_buf[5], the CRC in the
    // last two.
    f.id_buf[6 - f.id_count] = v;
    if (f.state == FDC_READ_ADDRESS) deliver(f, v);
    if (--f.id_count == 0) id_complete(m);
    return true;
  }
  if (v == ID_MARK && f.mark_count != 0) f.id_count = 6;
  return false;
}

}  // namespace

u16 fdc_crc_byte(u16 crc, u8 v) { return u16((crc << 8) ^ CRC_TABLE[((crc >> 8) ^ v) & 0xFF]); }

u16 fdc_crc(u16 crc, const u8* p, u32 n) {
  for (u32 i = 0; i < n; ++i) crc = fdc_crc_byte(crc, p[i]);
  return crc;
}

u8 fdc_read(Machine* m, u8 reg) {
  Wd1772& f = fdc(m);
  switch (reg & 3) {
    case 0: {
      // Reading the status acknowledges the interrupt.
      f.intrq = 0;
      // Bits 1 and 7 are masked out and made anew at each read: motor here, index or DRQ below,
      // depending on the command type.
      u8 s = u8((f.status & 0x7D) | (f.motor ? FDC_MOTOR : 0));
      if (type1(f)) {
        const Drive1581& d = m->drive1581;
        s &= u8(~(FDC_TRACK0 | FDC_SPUN_UP | FDC_WRITE_PROTECT));
        if (f.spun_up) s |= FDC_SPUN_UP;
        if (d.cylinder == 0) s |= FDC_TRACK0;
        if (drive1581_write_protected(m)) s |= FDC_WRITE_PROTECT;
        if (drive1581_has_disk(m) && drive1581_motor(&d) && d.rotation < DRIVE1581_INDEX_CYCLES)
          s |= FDC_INDEX;
      } else if (f.drq) {
        s |= FDC_DRQ;
      }
      return s;
    }
    case 1:
      return f.track_reg;
    case 2:
      return f.sector_reg;
    default:
      f.drq = 0;
      return f.data_reg;
  }
}

void fdc_write(Machine* m, u8 reg, u8 value) {
  Wd1772& f = fdc(m);
  const bool busy = (f.status & FDC_BUSY) != 0;
  switch (reg & 3) {
    case 0:
      if ((value & 0xF0) == 0xD0) {
        // Force interrupt: a running command stops where it is and keeps
        // its command byte (the status keeps reading as its type).
        if (!busy) f.command = 0;
        f.status &= u8(~FDC_BUSY);
        f.idle_index_count = 0;
        f.state = FDC_IDLE;
        f.drq = 0;
        // 0xD8 raises the interrupt at once; 0xD0 stops the command and leaves it low.
        f.intrq = (value >> 3) & 1;
        return;
      }
      if (busy) return;
      f.command = value;
      f.status = FDC_BUSY;
      f.idle_index_count = 0;
      f.state = FDC_ACCEPTED;
      f.drq = 0;
      f.intrq = 0;
      f.motor = 1;
      f.delay = FDC_START_DELAY;
      return;
    case 1:
      if (!busy) f.track_reg = value;
      return;
    case 2:
      if (!busy) f.sector_reg = value;
      return;
    default:
      // Taken even while busy, unlike the other registers, since this is how write commands get
      // their bytes.
      f.data_reg = value;
      f.drq = 0;
      return;
  }
}

void fdc_delay_done(Machine* m) {
  Wd1772& f = fdc(m);
  switch (f.state) {
    case FDC_ACCEPTED:
      // Bit 3 skips the spin-up wait; otherwise a motor not yet up to speed gets six index pulses
      // first.
      if ((f.command & 0x08) || f.spun_up) {
        start(m);
      } else {
        f.state = FDC_SPIN_UP;
        f.index_count = 0;
      }
      break;
    case FDC_SETTLE:
      f.index_count = 0;
      switch (f.command & 0xF0) {
        case 0xE0:
          f.state = FDC_WAIT_INDEX;
          break;
        case 0xF0:
          f.state = FDC_WAIT_INDEX;
          f.drq = 1;  // the first byte is asked for at once
          break;
        case 0xC0:
          f.state = FDC_READ_ADDRESS;
          f.byte_count = 0;
          break;
        default:
          f.state = FDC_FIND_ID;
          break;
      }
      break;
    case FDC_STEPPING:
      // Seek and restore decide again after each step; the step commands make just one.
      if (f.command <= 0x1F)
        step(m);
      else
        verify_or_finish(f);
      break;
    case FDC_VERIFY_SETTLE:
      f.state = FDC_VERIFY;
      f.index_count = 0;
      f.mark_count = 0;
      f.id_count = 0;
      break;
    case FDC_ADDRESS_DONE:
      finish(f, 0);
      break;
    // Force interrupt does not cancel a pending delay, so it may run out in FDC_IDLE and must then
    // do nothing.
    default:
      break;
  }
}

void fdc_index(Machine* m) {
  Wd1772& f = fdc(m);
  ++f.index_count;
  switch (f.state) {
    case FDC_IDLE:
      // The motor-on bit drops after nine idle revolutions.
      if (f.motor && ++f.idle_index_count == 9) {
        f.motor = 0;
        f.spun_up = 0;
      }
      break;
    case FDC_SPIN_UP:
      if (f.index_count == 6) {
        f.spun_up = 1;
        start(m);
      }
      break;
    case FDC_VERIFY:
      if (f.index_count == 6) finish(f, FDC_SEEK_ERROR);
      break;
    case FDC_FIND_ID:
    case FDC_READ_ADDRESS:
      if (f.index_count == 6) finish(f, FDC_NOT_FOUND);
      break;
    case FDC_WAIT_INDEX:
      if (is_write_track(f)) {
        // The first byte was requested before the index; if it has not come by now, nothing is
        // written.
        if (f.drq) return finish(f, FDC_LOST_DATA);
        f.state = FDC_WRITE_TRACK;
      } else {
        f.state = FDC_READ_TRACK;
      }
      f.wt_sub = 0;
      f.mark_count = 0;
      break;
    case FDC_READ_TRACK:
    case FDC_WRITE_TRACK:
      finish(f, 0);
      break;
    default:
      break;
  }
}

void fdc_byte(Machine* m, u8 v) {
  Wd1772& f = fdc(m);
  // The handlers may change f.state, but the sync count at the end must go by the state in which
  // this byte arrived.
  const u8 state = f.state;
  if (state == FDC_IDLE) return;
  bool id_byte = false;
  switch (state) {
    case FDC_VERIFY:
    case FDC_FIND_ID:
    case FDC_READ_ADDRESS:
      id_byte = find_id_byte(m, v);
      break;
    case FDC_FIND_DATA:
      if (f.mark_count != 0 && (v == DATA_MARK || v == DELETED_MARK)) {
        if (v == DELETED_MARK) f.status |= FDC_DELETED;
        f.state = FDC_READ_DATA;
        f.byte_count = 0;
        f.crc = mark_crc(v);
      } else if (++f.byte_count > 43) {
        f.state = FDC_FIND_ID;
      }
      break;
    case FDC_READ_DATA:
      f.crc = fdc_crc_byte(f.crc, v);
      if (f.byte_count < FDC_SECTOR_SIZE) deliver(f, v);
      // The two CRC bytes go through the CRC as well but are not delivered; an intact field then
      // leaves exactly 0.
      if (++f.byte_count == FDC_SECTOR_SIZE + 2) {
        if (f.crc == 0)
          sector_done(f);
        else
          finish(f, FDC_CRC_ERROR);
      }
      break;
    case FDC_WRITE_PREAMBLE:
      ++f.byte_count;
      if (f.byte_count == 2) {
        f.drq = 1;
      } else if (f.byte_count == 11 && f.drq) {
        finish(f, FDC_LOST_DATA);
      } else if (f.byte_count == 27) {
        f.state = FDC_WRITE_DATA;
        f.byte_count = 0;
      }
      break;
    case FDC_WRITE_DATA:
      if (f.byte_count < FDC_SECTOR_SIZE) {
        u8 b = f.data_reg;
        if (f.drq) {
          // Once data is being written a late byte no longer aborts: a 0 goes out in its place.
          f.status |= FDC_LOST_DATA;
          b = 0;
        }
        f.buffer[f.byte_count] = b;
        // No request follows byte 511, since no further data is needed.
        if (f.byte_count < FDC_SECTOR_SIZE - 1) f.drq = 1;
      }
      // The data CRC and a gap byte go out after the data.
      if (++f.byte_count >= FDC_SECTOR_SIZE + 3) {
        // The image changes only here, so a command interrupted earlier leaves the old sector
        // whole.
        store_sector(m, f.target[0], f.target[1], f.target[2], f.buffer);
        sector_done(f);
      }
      break;
    case FDC_READ_TRACK:
      deliver(f, v);
      break;
    case FDC_WRITE_TRACK:
      write_track_byte(m);
      break;
    default:
      break;
  }
  // ID bytes are left out so that a 0xA1 among them does not pass for a sync byte. The count stops
  // at 255 rather than wrapping to 0, which would mean no sync.
  if (state != FDC_READ_TRACK && state != FDC_WRITE_TRACK && !id_byte)
    f.mark_count = v == SYNC ? u8(f.mark_count + (f.mark_count != 255)) : 0;
}

u8 fdc_track_byte(Machine* m, u32 pos) {
  const Drive1581& d = m->drive1581;
  // From cylinder 80 on there is only gap, so searches there find no ID.
  if (d.cylinder >= 80 || pos < FDC_GAP_START) return GAP;
  const u32 in = pos - FDC_GAP_START;
  // For pos 700, in is 668, which gives sector 2 and offset 59: its data mark. Ten sectors end at
  // 6122, and the rest of the track is gap.
  const u32 n = in / FDC_SECTOR_BYTES + 1;
  if (n > FDC_SECTORS) return GAP;
  const u32 c = in % FDC_SECTOR_BYTES;
  if (c < ID_MARKS) return 0x00;
  if (c < ID_MARKS + 3) return SYNC;
  if (c == ID_MARKS + 3) return ID_MARK;
  const u8 side = drive1581_side(&d);
  // Size code 2 stands for 512 bytes.
  const u8 id[4] = {u8(d.cylinder), side, u8(n), 2};
  if (c < ID_CRC) return id[c - ID_FIELD];
  if (c < ID_CRC + 2) {
    const u16 crc = id_crc_of(id);
    return c == ID_CRC ? u8(crc >> 8) : u8(crc);
  }
  if (c < DATA_MARKS - 12) return GAP;
  if (c < DATA_MARKS) return 0x00;
  if (c < DATA_MARKS + 3) return SYNC;
  if (c == DATA_MARKS + 3) return DATA_MARK;
  const u8* data = disk_d81_sector(m, d.cylinder, side, int(n));
  if (c < DATA_CRC) return data ? data[c - DATA_FIELD] : 0;
  if (c < DATA_END) {
    u16 crc = mark_crc(DATA_MARK);
    // A missing sector reads as zeros with a matching CRC, so it gives no CRC error.
    if (data) {
      crc = fdc_crc(crc, data, FDC_SECTOR_SIZE);
    } else {
      for (u32 i = 0; i < FDC_SECTOR_SIZE; ++i) crc = fdc_crc_byte(crc, 0);
    }
    return c == DATA_CRC ? u8(crc >> 8) : u8(crc);
  }
  return GAP;
}
