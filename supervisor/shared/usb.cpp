// The USB device: descriptors and functions, and the disk callbacks through which the USB host
// reads and writes the internal drive's block device; a completed host write triggers the automatic reload.
#include "supervisor/shared/usb.h"

#include <string.h>

#include "extmod/vfs_fat.h"
#include "platform/host/usb_device.h"
#include "platform/kernel.h"
#include "platform/os_errno.h"
#include "shared-bindings/storage/__init__.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/flash.h"
#include "supervisor/shared/reload.h"

// The host wrote at or after the first FAT sector since the last sync: files changed.
static volatile bool content_write;

// What boot.py chose for the set-up (the serial channels), and the set-up's own state.
static bool usb_set_up;
// The two enabled flags are only a choice. usb_init reads them once, when it makes the channels,
// so a change after that no longer alters the device.
static bool cdc_console_enabled = true;
static bool cdc_data_enabled;
static usb_cdc_channel_t console_channel = {"cdc_acm_0", nullptr};
static usb_cdc_channel_t data_channel = {"cdc_acm_1", nullptr};
// What the set-up really made, kept apart from the choice above because a receive buffer may be
// refused. register_cdc and the channel getters go by these two flags.
static bool have_console;
static bool have_data;

static int disk_init(struct disk_info *disk) {
    (void)disk;
    printk("Initializing disk\n");
    return 0;
}

// Asks the filesystem afresh at each call, so the answer follows a change of the drive's owner. A
// missing drive is tested first because the writability check needs a mount to look at.
static int disk_status_cb(struct disk_info *disk) {
    (void)disk;
    fs_user_mount_t *vfs = filesystem_kelvantir();
    if (vfs == nullptr) {
        printk("Status: No media\n");
        return DISK_STATUS_NOMEDIA;
    }
    if (!filesystem_is_writable_by_usb(vfs)) {
        printk("Status: Read-only\n");
        return DISK_STATUS_WR_PROTECT;
    }
    return DISK_STATUS_OK;
}

// Whether [sector, sector + count) lies on the drive; written so that no sum can wrap.
static bool in_range(uint32_t sector, uint32_t count) {
    uint32_t n = 0;
    if (!flash_ioctl(4, 0, &n)) {
        return false;
    }
    // The first test guards the subtraction, which would wrap for a sector past the end. With n =
    // 100, sector 98 and count 2 pass (2 > 2 is false), while count 3 is refused.
    return !(sector >= n || count > n - sector);
}

// Reading does not ask who may write, so the host can still read while Python owns the drive. No
// drive, a bad range and a flash failure all give the same I/O error.
static int disk_read_cb(struct disk_info *disk, uint8_t *buf, uint32_t sector, uint32_t count) {
    (void)disk;
    fs_user_mount_t *vfs = filesystem_kelvantir();
    if (vfs == nullptr || !in_range(sector, count)) {
        return -OS_EIO;
    }
    return flash_read_blocks(buf, sector, count) == 0 ? 0 : -OS_EIO;
}

static int disk_write_cb(struct disk_info *disk, const uint8_t *buf, uint32_t sector, uint32_t count) {
    (void)disk;
    fs_user_mount_t *vfs = filesystem_kelvantir();
    if (vfs == nullptr || !in_range(sector, count)) {
        return -OS_EIO;
    }
    // While Python owns the drive the host must not write, whatever it was told before.
    if (!filesystem_is_writable_by_usb(vfs)) {
        return -OS_EACCES;
    }
    // Placed after the checks, so a refused write holds nothing up. The suspension outlasts this
    // call and is lifted by DISK_IOCTL_CTRL_SYNC, which keeps a reload from starting between the
    // writes of one copy.
    autoreload_suspend(AUTORELOAD_SUSPEND_USB);
    if (flash_write_blocks(buf, sector, count) != 0) {
        return -OS_EIO;
    }
    // Keep Python's cached sector in step when the host rewrote it, wherever it lies in the range.
    FATFS *fs = &vfs->fatfs;
    // The library's window holds one sector in memory, and a stale copy would hide the host's
    // change or be written back over it. With win = 105, sector = 100 and count = 8, the offset is
    // 5 and the 512 bytes at buf + 2560 are copied. Testing win >= sector first keeps the
    // subtraction from wrapping.
    LBA_t win = fs->winsect;
    if (win != 0 && win != (LBA_t)0xffffffff && win >= sector && win - sector < count) {
        memcpy(fs->win, buf + (size_t)(win - sector) * 512, 512);
    }
    // The sum is one past the last sector written, and in_range has already bounded it. With
    // fatbase = 1, writing sector 0 alone gives 1 > 1 and does not count as content, while sectors
    // 0 and 1 together give 2 > 1 and do.
    if (sector + count > fs->fatbase) {
        content_write = true;
    }
    return 0;
}

static int disk_ioctl_cb(struct disk_info *disk, uint8_t cmd, void *buf) {
    (void)disk;
    fs_user_mount_t *vfs = filesystem_kelvantir();
    switch (cmd) {
        case DISK_IOCTL_GET_SECTOR_COUNT:
            return vfs != nullptr && flash_ioctl(4, 0, (uint32_t *)buf) ? 0 : -OS_EIO;
        case DISK_IOCTL_GET_SECTOR_SIZE:
            return vfs != nullptr && flash_ioctl(5, 0, (uint32_t *)buf) ? 0 : -OS_EIO;
        // The flash is synced first, and its result is kept for the return value. The suspension
        // is lifted and a due reload triggered even when that sync failed.
        case DISK_IOCTL_CTRL_SYNC: {
            uint32_t unused;
            int r = vfs != nullptr && flash_ioctl(3, 0, &unused) ? 0 : -OS_EIO;
            autoreload_resume(AUTORELOAD_SUSPEND_USB);
            // However many writes came before, one sync triggers at most one reload. A sync with
            // no content write since the last one triggers none.
            if (content_write) {
                content_write = false;
                autoreload_trigger();
            }
            return r;
        }
        default:
            printk("Unsupported disk ioctl %02x\n", cmd);
            return -OS_ENOTSUP;
    }
}

static const struct disk_operations kelvantir_disk_ops = {
    .init = disk_init,
    .status = disk_status_cb,
    .read = disk_read_cb,
    .write = disk_write_cb,
    .ioctl = disk_ioctl_cb,
};
// usb_init gives the same name to usbd_msc_define_lun, so the two strings have to change together.
static struct disk_info kelvantir_disk = {.name = "KELVANTIR", .ops = &kelvantir_disk_ops};

// On a controller that can detect VBUS, this is where the device gets enabled, since usb_init then
// returns without doing it. The enable and disable calls sit inside the conditions, so each runs
// only for its own message type and only a failure is logged.
static void msg_cb(const struct usbd_msg *msg) {
    if (msg->type == USBD_MSG_VBUS_READY && usbd_enable() != 0) {
        printk("Failed to enable device support\n");
    } else if (msg->type == USBD_MSG_VBUS_REMOVED && usbd_disable() != 0) {
        printk("Failed to disable device support\n");
    }
}

static bool register_cdc(enum usbd_speed speed, bool hs) {
    if (hs) {
        printk("Registering High-Speed cdc_acm class\n");
    }
    // The console comes before the data channel, and a channel that was not made leaves a null
    // that the loop skips. With neither channel the function succeeds and the device offers just
    // the drive.
    const usb_cdc_channel_t *channels[] = {have_console ? &console_channel : nullptr, have_data ? &data_channel : nullptr};
    for (const usb_cdc_channel_t *ch : channels) {
        if (ch == nullptr) {
            continue;
        }
        if (!hs) {
            printk("Registering Full-Speed cdc_acm class\n");
        }
        int r = usbd_register_class(ch->class_name, speed);
        if (r != 0) {
            if (hs) {
                printk("Failed to add register classes %d\n", r);
            } else {
                printk("Failed to add register classes\n");
            }
            return false;
        }
    }
    return true;
}

// Registers the functions of one speed's configuration; false when a step failed.
static bool add_configuration(enum usbd_speed speed) {
    bool hs = speed == USBD_SPEED_HS;
    printk(hs ? "Adding High-Speed configuration\n" : "Adding Full-Speed configuration\n");
    // The configuration has to exist before classes can be registered for its speed. A later
    // failure returns at once and leaves what was already added in place.
    if (usbd_add_configuration(speed, 0x80, 100, hs ? "HS Configuration" : "FS Configuration") != 0) {
        printk(hs ? "Failed to add High-Speed configuration\n" : "Failed to add Full-Speed configuration\n");
        return false;
    }
    if (!register_cdc(speed, hs)) {
        return false;
    }
    int r = usbd_register_class("msc_0", speed);
    if (r != 0) {
        printk("Failed to add register MSC class %d\n", r);
        return false;
    }
    if (hs) {
        printk("Registered MSC class for high speed\n");
    }
    usbd_device_set_code_triple(speed, 0xef, 2, 1);
    return true;
}

// A channel exists when it is enabled and its receive buffer can be had (for the life of the
// firmware, from memory the USB controller can reach).
static bool make_channel(bool enabled, usb_cdc_channel_t *ch) {
    if (!enabled) {
        return false;
    }
    // The buffer is never freed. That does not add up over time, because usb_init gets past its
    // guard only once. On failure the set-up goes on without this channel.
    ch->rx_buffer = (uint8_t *)port_malloc(USB_CDC_RX_BUFFER_SIZE, true);
    return ch->rx_buffer != nullptr;
}

void usb_init(void) {
    if (usb_set_up) {
        return;
    }
    // Set before the first step rather than after the last, so a set-up that failed halfway is not
    // tried again and descriptors are not added twice.
    usb_set_up = true;
    printk("Initializing USB\n");
    printk("Adding language descriptor\n");
    int r = usbd_add_descriptor(USBD_DESC_LANG, 0x0409, "0409");
    if (r != 0) {
        printk("Failed to initialize language descriptor (%d)\n", r);
        return;
    }
    if ((r = usbd_add_descriptor(USBD_DESC_MANUFACTURER, 0x0409, "NXP Semiconductors")) != 0) {
        printk("Failed to initialize manufacturer descriptor (%d)\n", r);
        return;
    }
    if ((r = usbd_add_descriptor(USBD_DESC_PRODUCT, 0x0409, "FRDM-MCXN947")) != 0) {
        printk("Failed to initialize product descriptor (%d)\n", r);
        return;
    }
    // Must come before add_configuration, whose register_cdc reads both flags. The getters offer
    // the channels from here on, even if a later step fails.
    have_console = make_channel(cdc_console_enabled, &console_channel);
    have_data = make_channel(cdc_data_enabled, &data_channel);
    if ((r = disk_access_register(&kelvantir_disk)) != 0) {
        printk("Failed to register disk access %d\n", r);
        return;
    }
    usbd_msc_define_lun("KELVANTIR", "Zephyr", "FlashDisk", "0.00");
    // High speed is added only when the controller supports it, full speed in either case. A
    // failure in either one ends the set-up before the device is initialized.
    if (usbd_caps_speed() == USBD_SPEED_HS && !add_configuration(USBD_SPEED_HS)) {
        return;
    }
    if (!add_configuration(USBD_SPEED_FS)) {
        return;
    }
    printk("Setting self powered\n");
    usbd_self_powered(false);
    printk("Registering callback\n");
    if (usbd_msg_register_cb(msg_cb) != 0) {
        printk("Failed to register message callback\n");
        return;
    }
    printk("usbd_init\n");
    if (usbd_init() != 0) {
        printk("Failed to initialize device support\n");
        return;
    }
    printk("USB initialized\n");
    // With VBUS detection, enabling is left to msg_cb when the cable supplies power. Without it no
    // such message can be relied on, so the device is enabled right here.
    if (usbd_can_detect_vbus()) {
        return;
    }
    if (usbd_enable() != 0) {
        printk("Failed to enable device support\n");
        return;
    }
    printk("usbd enabled\n");
}

bool usb_connected(void) {
    return false;
}

void usb_disconnect(void) {
}

// Resets the choice only; channels that the set-up has already made stay as they are.
void usb_set_defaults(void) {
    cdc_console_enabled = true;
    cdc_data_enabled = false;
}

void usb_cdc_set_channels(bool console, bool data) {
    cdc_console_enabled = console;
    cdc_data_enabled = data;
}

// Tests what was made and not what is enabled now, so callers must be ready for null even when the
// console was asked for.
usb_cdc_channel_t *usb_cdc_console_channel(void) {
    return have_console ? &console_channel : nullptr;
}

usb_cdc_channel_t *usb_cdc_data_channel(void) {
    return have_data ? &data_channel : nullptr;
}

void usb_setup_with_vm(void) {
}
