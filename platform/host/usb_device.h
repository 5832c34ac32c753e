// The USB device stack as the firmware sees it on the simulated board: descriptors, classes,
// enable/disable, the disk-access registry that the mass-storage function serves, and the
// simulated USB host that drives that function from its own thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

// ---- Disk access registry ----
struct disk_info;
struct disk_operations {
    int (*init)(struct disk_info *disk);
    int (*status)(struct disk_info *disk);
    int (*read)(struct disk_info *disk, uint8_t *buf, uint32_t sector, uint32_t count);
    int (*write)(struct disk_info *disk, const uint8_t *buf, uint32_t sector, uint32_t count);
    int (*ioctl)(struct disk_info *disk, uint8_t cmd, void *buf);
};
struct disk_info {
    const char *name;
    const struct disk_operations *ops;
};

#define DISK_STATUS_OK 0x00
#define DISK_STATUS_NOMEDIA 0x02
#define DISK_STATUS_WR_PROTECT 0x04

#define DISK_IOCTL_GET_SECTOR_COUNT 1
#define DISK_IOCTL_GET_SECTOR_SIZE 2
#define DISK_IOCTL_CTRL_SYNC 5

// 0, or -EINVAL for a record without a name or operations, -EALREADY for a name in use.
int disk_access_register(struct disk_info *disk);
struct disk_info *disk_access_find(const char *name);

// ---- Device stack ----
enum usbd_speed { USBD_SPEED_FS = 0, USBD_SPEED_HS = 1 };
enum usbd_msg_type { USBD_MSG_VBUS_READY = 0, USBD_MSG_VBUS_REMOVED = 1 };
struct usbd_msg {
    enum usbd_msg_type type;
};
typedef void (*usbd_msg_cb_t)(const struct usbd_msg *msg);

// Descriptors: kind 0 language, 1 manufacturer, 2 product; the value is the string (or the
// language id as text for kind 0).
enum usbd_desc_kind { USBD_DESC_LANG = 0, USBD_DESC_MANUFACTURER = 1, USBD_DESC_PRODUCT = 2 };
int usbd_add_descriptor(enum usbd_desc_kind kind, uint16_t lang, const char *text);
// Attributes, max power (2 mA units) and configuration name.
int usbd_add_configuration(enum usbd_speed speed, uint8_t attributes, uint8_t max_power, const char *name);
// Class instances: "cdc_acm_0", "cdc_acm_1", "msc_0". -ENOENT for an unknown one.
int usbd_register_class(const char *name, enum usbd_speed speed);
int usbd_device_set_code_triple(enum usbd_speed speed, uint8_t cls, uint8_t subclass, uint8_t protocol);
// The mass-storage function's logical unit: disk name and SCSI identity.
int usbd_msc_define_lun(const char *disk, const char *vendor, const char *product, const char *revision);
int usbd_msg_register_cb(usbd_msg_cb_t cb);
int usbd_self_powered(bool self_powered);
int usbd_init(void);
int usbd_enable(void);
int usbd_disable(void);
bool usbd_can_detect_vbus(void);
enum usbd_speed usbd_caps_speed(void);
bool usbd_is_enabled(void);
// Stand-in only, for tests: whether a class instance was registered for `speed`.
bool usbd_class_is_registered(const char *name, enum usbd_speed speed);

// ---- Simulated host (the computer at the other end of the cable) ----
// What the mass-storage function reports to the host. Results are 0 or a negative errno; a
// write command ends with the disk's sync, also after a failed block, as a real device does.
int usb_host_status(void);
int usb_host_capacity(uint32_t *sector_count, uint32_t *sector_size);
int usb_host_read(uint8_t *buf, uint32_t sector, uint32_t count);
int usb_host_write(const uint8_t *buf, uint32_t sector, uint32_t count);
