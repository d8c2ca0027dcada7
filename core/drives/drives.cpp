// The 1581's side of the drive indicator and of the automatic speed-up.
#include "core/drives/drives.h"
#include "core/machine/machine.h"

bool drive1581_motor_on(const Machine* m) {
  return drive1581_active(m) && drive1581_motor(&m->drive1581);
}

u32 drive1581_status(const Machine* m) {
  if (!drive1581_active(m)) return 0;
  const Drive1581& d = m->drive1581;
  return u32(drive1581_motor(&d)) | u32(drive1581_led(&d)) << 1 | u32(d.cylinder + 1) << 8;
}
