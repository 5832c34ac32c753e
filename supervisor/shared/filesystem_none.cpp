// The run cycle's drive calls before the internal drive exists: an empty drive that is always
// present. The drive's own code replaces this file.
#include "supervisor/shared/filesystem.h"

bool filesystem_init(bool create_allowed, bool force_create) {
    (void)create_allowed;
    (void)force_create;
    return true;
}

bool filesystem_present(void) {
    return true;
}

bool filesystem_mounted(void) {
    return true;
}

void filesystem_flush(void) {
}

void filesystem_tick(void) {
}

void filesystem_background(void) {
}

void filesystem_set_internal_writable_by_usb(bool usb_writable) {
    (void)usb_writable;
}

void filesystem_set_internal_concurrent_write_protection(bool concurrent_write_protection) {
    (void)concurrent_write_protection;
}

void filesystem_set_ignore_write_protection_internal(bool ignore) {
    (void)ignore;
}

bool filesystem_boot_out_equals(const char *data, size_t length) {
    (void)data;
    (void)length;
    return true;
}

void filesystem_boot_out_write(const char *data, size_t length) {
    (void)data;
    (void)length;
}
