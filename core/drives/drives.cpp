// The 1581's side of the drive indicator and of the automatic speed-up.
#include "core/drives/drives.h"

#include "core/drives/drive1581_batch.h"
#include "core/machine/machine.h"

bool drive1581_motor_on(Machine* m) {
  if (!drive1581_active(m)) return false;
  drive1581_sync(m);
  return drive1581_motor(&m->drive1581);
}

u32 drive1581_status(Machine* m) {
  if (!drive1581_active(m)) return 0;
  drive1581_sync(m);
  const Drive1581& d = m->drive1581;
  return u32(drive1581_motor(&d)) | u32(drive1581_led(&d)) << 1 | u32(d.cylinder + 1) << 8;
}
