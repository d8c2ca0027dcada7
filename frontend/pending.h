#pragma once
// Operations of parts of the machine and of the program that are not built
// yet. Each one stands where the real call goes and does nothing (or answers
// "absent"); it is replaced by the real operation when that part arrives.
#include "core/types.h"

struct Machine;
struct FrontEnd;

// True drives: no drive ROM can be installed yet, so no drive runs.
inline int pending_drive1541_set_rom(Machine*, const u8* /*rom or null*/) { return -1; }
inline int pending_drive1581_set_rom(Machine*, const u8* /*rom or null*/) { return -1; }
inline bool pending_drive_motor_on(const Machine*) { return false; }
inline u32 pending_drive_status(const Machine*) { return 0; }

// Disk images: none can be attached yet, so none is ever modified.
inline bool pending_disk_attached(const Machine*) { return false; }
inline bool pending_disk_is_modified(const Machine*) { return false; }
inline void pending_save_disk_as_attached() {}

// Snapshots: none can be loaded yet.
inline bool pending_snapshot_is_snapshot(const u8*, u64) { return false; }

// Single-game copies: the own executable is not read yet (no chunk list, so
// never single-game mode), and a payload cannot be opened.
inline void pending_game_container_read(FrontEnd*) {}
inline bool pending_game_payload_open(FrontEnd*) { return false; }
inline void pending_game_apply_conf(FrontEnd*) {}

// Menus: no menu states to derive.
inline void pending_update_menu_states() {}
