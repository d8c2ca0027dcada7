#include "shell/headless/outputs.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/machine/machine.h"

bool headless_write_bytes(const std::string& path, const std::vector<u8>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

bool headless_write_png(const std::string& path, const u32* fb) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  std::vector<png_byte> row(FB_WIDTH * 3);
  // libpng reports write errors by longjmp; nothing with a destructor is
  // created between here and the end of the writing.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, FB_WIDTH, FB_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < FB_HEIGHT; ++y) {
    const u32* src = fb + y * FB_WIDTH;
    for (int x = 0; x < FB_WIDTH; ++x) {
      row[x * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

namespace {

void put_le(u8* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

void wav_header(u8* h, std::uint64_t samples) {
  constexpr std::uint32_t RATE = 44100;
  const std::uint64_t data = samples * 2;
  const std::uint32_t data32 = data > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<std::uint32_t>(data);
  std::memcpy(h, "RIFF", 4);
  put_le(h + 4, 36 + data32, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_le(h + 16, 16, 4);       // size of the format chunk
  put_le(h + 20, 1, 2);        // PCM
  put_le(h + 22, 1, 2);        // mono
  put_le(h + 24, RATE, 4);
  put_le(h + 28, RATE * 2, 4); // bytes per second
  put_le(h + 32, 2, 2);        // bytes per sample frame
  put_le(h + 34, 16, 2);       // bits per sample
  std::memcpy(h + 36, "data", 4);
  put_le(h + 40, data32, 4);
}

} // namespace

// Keeps the reason of the first failure: later ones follow from it.
static void wav_failed(WavFile* w) {
  if (!w->failed) w->error = errno;
  w->failed = true;
}

bool wav_open(WavFile* w, const std::string& path) {
  errno = 0;
  w->f = std::fopen(path.c_str(), "wb");
  w->samples = 0;
  w->failed = false;
  w->error = 0;
  if (w->f == nullptr) {
    w->error = errno;
    return false;
  }
  u8 h[44];
  wav_header(h, 0);
  if (std::fwrite(h, 1, sizeof h, w->f) != sizeof h) wav_failed(w);
  return !w->failed;
}

void wav_append(WavFile* w, const i16* samples, int count) {
  if (w->f == nullptr || count <= 0) return;
  u8 buf[2 * 2048];
  while (count > 0) {
    const int n = count < 2048 ? count : 2048;
    for (int i = 0; i < n; ++i) put_le(buf + 2 * i, static_cast<std::uint16_t>(samples[i]), 2);
    errno = 0;
    if (std::fwrite(buf, 2, n, w->f) != static_cast<std::size_t>(n)) wav_failed(w);
    w->samples += n;
    samples += n;
    count -= n;
  }
}

bool wav_close(WavFile* w) {
  if (w->f == nullptr) return false;
  u8 h[44];
  wav_header(h, w->samples);
  errno = 0;
  if (std::fseek(w->f, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, w->f) != sizeof h)
    wav_failed(w);
  errno = 0;
  if (std::fclose(w->f) != 0) wav_failed(w);
  w->f = nullptr;
  return !w->failed;
}

namespace {

// Screen codes as the VIC-II's character ROM draws them. The upper-case set
// draws graphics where the lower-case set has capitals; graphics become '.'.
char screen_code_char(u8 code, bool lower_case) {
  const u8 c = code & 0x7F; // the upper half is the same glyphs reversed
  if (c == 0) return '@';
  if (c <= 26) return static_cast<char>((lower_case ? 'a' : 'A') + c - 1);
  switch (c) {
  case 27: return '[';
  case 28: return '\\'; // pound sign, where PETSCII has it
  case 29: return ']';
  case 30: return '^';  // up arrow
  case 31: return '_';  // left arrow
  default: break;
  }
  if (c < 64) return static_cast<char>(c); // blank, digits and punctuation as in ASCII
  if (c == 96) return ' ';                 // shifted blank
  if (lower_case && c >= 65 && c <= 90) return static_cast<char>('A' + c - 65);
  return '.';
}

} // namespace

std::string headless_screen_text(Machine* m) {
  // CIA 2 port A bits 0-1 select the VIC-II's bank, inverted; lines set as
  // inputs read high.
  const u8 port = static_cast<u8>(m->cia2.pra | ~m->cia2.ddra);
  const unsigned bank = 3u - (port & 3u);
  const u8 d018 = m->vic.regs[0x18]; // read without the side effects of a bus read
  const unsigned matrix = (d018 >> 4) * 0x400u;
  const bool lower_case = (d018 & 0x02) != 0;
  std::string out;
  for (int row = 0; row < 25; ++row) {
    std::string line;
    for (int col = 0; col < 40; ++col) {
      const unsigned vic_addr = matrix + row * 40u + col; // 14 bits inside the bank
      // Banks 0 and 2 see the character ROM at $1000-$1FFF instead of RAM.
      const bool rom = (bank & 1u) == 0 && (vic_addr & 0x3000u) == 0x1000u;
      const u8 code = rom ? m->char_rom[vic_addr & 0x0FFFu] : m->ram[bank * 0x4000u + vic_addr];
      line += screen_code_char(code, lower_case);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}
