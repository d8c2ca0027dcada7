// The front end and the true drive: the 1541 ROM goes into the machine
// while true drive is on, the drive's motor speeds up loading, and the
// status word feeds the indicator.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/drives/disk.h"
#include "core/drives/iec.h"
#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/shell.h"
#include "tests/frontend/support/fake_shell.h"
#include "tests/support/test_machine.h"

namespace fs = std::filesystem;

namespace {

class DriveFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_shell_reset();
    frontend_init(nullptr, {});
    machine_init(frontend_machine(), 44100);
    // The test ROMs with the project's drive firmware under a name the
    // ROM search knows.
    dir = fs::temp_directory_path() / ("vyn_drive_roms_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* f : {"basic.bin", "kernal.bin", "chargen.bin"})
      fs::copy_file(fs::path(VYN_TEST_ROM_DIR) / f, dir / f);
    fs::copy_file(fs::path(VYN_TEST_ROM_DIR) / "testdrive1541.bin", dir / "dos1541.bin");
    fs::copy_file(fs::path(VYN_TEST_ROM_DIR) / "testdrive1581.bin", dir / "dos1581.bin");
  }
  void TearDown() override {
    frontend_init(nullptr, {});
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(DriveFrames, TrueDriveInstallsTheFoundRom) {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  ASSERT_TRUE(frontend_load_rom_folder(dir.string()));
  EXPECT_TRUE(drive1541_active(m)) << "true drive is on by default";
  const auto rom = test_read_file((dir / "dos1541.bin").string());
  ASSERT_EQ(rom.size(), 16384u);
  EXPECT_EQ(std::memcmp(m->drive1541.rom, rom.data(), rom.size()), 0);
  fe->true_drive = false;
  frontend_apply_drive_roms();
  EXPECT_FALSE(drive_any_active(m));
  EXPECT_EQ(frontend_drive_status(), 0u);
  fe->true_drive = true;
  frontend_apply_drive_roms();
  EXPECT_TRUE(drive1541_active(m));
  // Frames run the drive's firmware: it bumps the head to track 1 and
  // waits with the motor off.
  for (int i = 0; i < 10; i++) frontend_run_frame(false);
  EXPECT_EQ(m->drive1541.half_track, 2);
  EXPECT_EQ(frontend_drive_status(), 1u << 8);
}

TEST_F(DriveFrames, MotorOnAndSilenceMeanTurbo) {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  ASSERT_TRUE(frontend_load_rom_folder(dir.string()));
  for (int i = 0; i < 5; i++) frontend_run_frame(false);
  fe->auto_warp = true;
  fe->silence_frames = SILENCE_FRAMES_MAX;
  EXPECT_FALSE(frontend_turbo_wanted()) << "motor off";
  // The motor and LED bits of VIA 2, as the firmware would set them.
  drive1541_write(m, 0x1C00, u8(m->drive1541.via2.orb | 0x0C));
  EXPECT_TRUE(frontend_turbo_wanted());
  EXPECT_EQ(frontend_drive_status(), 3u | 1u << 8);
  fe->silence_frames = SILENCE_FRAMES_MAX - 1;
  EXPECT_FALSE(frontend_turbo_wanted()) << "the SID was heard";
  fe->silence_frames = SILENCE_FRAMES_MAX;
  fe->true_drive = false;
  frontend_apply_drive_roms();
  EXPECT_FALSE(frontend_turbo_wanted()) << "no drive, no drive motor";
}

// The 1581 ROM goes in the same way and takes the bus with a D81; its
// motor (CIA port A bit 2 low) speeds up the run, its cylinder shows.
TEST_F(DriveFrames, The1581TakesPartWithAD81) {
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  ASSERT_TRUE(frontend_load_rom_folder(dir.string()));
  const auto rom = test_read_file((dir / "dos1581.bin").string());
  ASSERT_EQ(rom.size(), 32768u);
  EXPECT_EQ(std::memcmp(m->drive1581.rom, rom.data(), rom.size()), 0);
  EXPECT_FALSE(drive1581_active(m)) << "no D81 yet";
  const std::vector<u8> d81(819200, 0);
  ASSERT_EQ(disk_attach(m, d81.data(), d81.size()), 0);
  EXPECT_TRUE(drive1581_active(m));
  for (int i = 0; i < 5; i++) frontend_run_frame(false);
  EXPECT_EQ(frontend_drive_status(), 1u << 8) << "cylinder 0, motor off";
  fe->auto_warp = true;
  fe->silence_frames = SILENCE_FRAMES_MAX;
  EXPECT_FALSE(frontend_turbo_wanted());
  drive1581_write(m, 0x4000, u8((m->drive1581.cia.pra & ~0x04) | 0x40));
  EXPECT_TRUE(frontend_turbo_wanted());
  EXPECT_EQ(frontend_drive_status(), 3u | 1u << 8);
  fe->true_drive = false;
  frontend_apply_drive_roms();
  EXPECT_FALSE(drive_any_active(m));
  EXPECT_FALSE(frontend_turbo_wanted());
}

}  // namespace
