// The simulated computer at the other end of the USB cable: it attaches to the board's
// mass-storage function from its own thread, keeps its own copy of the disk and sends only
// the sectors that a change touches, one write command (and its sync) per run of sectors.
#pragma once

#include <stddef.h>
#include <stdint.h>

// What the computer does with the drive, called on the host thread.
typedef struct usb_host_user {
    // The drive appeared (or came back); `view` is the host's copy of the whole disk.
    void (*attached)(void *arg, const uint8_t *view, uint32_t sectors, bool write_protected);
    // Called every poll period while the drive is attached.
    void (*poll)(void *arg);
    void *arg;
} usb_host_user_t;

// Starts the host thread; it polls every `period_ms`. False when the thread could not start.
bool usb_host_start(const usb_host_user_t *user, uint32_t period_ms);

// ---- On the host thread (or in a test, without the thread) ----
// Asks for the medium, its size and every sector. 0, or a negative errno (-ENODEV while the
// device offers no drive).
int usb_host_attach(void);
// The host's copy of the disk, valid while attached (null otherwise).
const uint8_t *usb_host_view(uint32_t *sectors);
// Whether the medium reported write protection at the last status query.
bool usb_host_write_protected(void);
// Sends the sectors in which `image` (a whole disk) differs from the host's copy, the data
// area (from `data_start` on) first so that no directory entry names data that is not there
// yet, then the rest in ascending order. The copy follows what the device accepted. Returns
// 0 or the first error; `*written` counts the sectors sent.
int usb_host_send_changes(const uint8_t *image, uint32_t data_start, uint32_t *written);
// One write command of `count` sectors, and the host's copy follows it.
int usb_host_write_command(const uint8_t *buf, uint32_t sector, uint32_t count);
