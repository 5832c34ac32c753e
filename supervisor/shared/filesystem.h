// The internal drive as the run cycle sees it: set-up at start, flushes between runs, the
// write-permission flags, and the boot_out.txt file of the boot script.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Mounts (or, when allowed, creates) the drive at "/". False when there is no drive.
bool filesystem_init(bool create_allowed, bool force_create);
bool filesystem_present(void);
// Whether anything is mounted.
bool filesystem_mounted(void);
void filesystem_flush(void);
// Called by the periodic tick (interrupt context) and by the background tick.
void filesystem_tick(void);
void filesystem_background(void);
void filesystem_set_internal_writable_by_usb(bool usb_writable);
void filesystem_set_internal_concurrent_write_protection(bool concurrent_write_protection);
void filesystem_set_ignore_write_protection_internal(bool ignore);
// boot_out.txt: whether its contents equal `data`, and rewriting it (errors are ignored).
bool filesystem_boot_out_equals(const char *data, size_t length);
void filesystem_boot_out_write(const char *data, size_t length);
