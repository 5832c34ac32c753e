// The stand-in USB device stack: records descriptors and classes as a real stack would, and
// serves the mass-storage function to the simulated host over the registered disk.
#include "platform/host/usb_device.h"

#include <pthread.h>
#include <string.h>

#include "platform/os_errno.h"

// Keeps a small table of disks and the state of one simulated device, and turns the host's
// requests for status, capacity and sectors into calls on a disk's operations. Set-up calls mark
// classes, store the name of the disk to serve and switch the device on; usbd_enable() refuses
// until usbd_init() has run. Each usb_host_* call then goes through msc_disk(), which yields a
// disk only while the device is enabled and the stored name is in the table. The mutex guards the
// disk table alone.
#define MAX_DISKS 4

static struct disk_info *disks[MAX_DISKS];
static size_t n_disks;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static struct {
    bool initialised;
    bool enabled;
    bool self_powered;
    usbd_msg_cb_t cb;
    const char *msc_disk;
    uint8_t registered[2];  // per speed: bit i for known_classes[i]
} dev;

static const char *const known_classes[] = {"cdc_acm_0", "cdc_acm_1", "msc_0"};

// The table keeps the caller's pointer, not a copy, so the record and its name must outlive the
// registration; nothing here removes an entry.
int disk_access_register(struct disk_info *disk) {
    if (disk == nullptr || disk->name == nullptr || disk->ops == nullptr) {
        return -OS_EINVAL;
    }
    pthread_mutex_lock(&lock);
    int r = 0;
    for (size_t i = 0; i < n_disks; i++) {
        if (strcmp(disks[i]->name, disk->name) == 0) {
            r = -OS_EALREADY;
        }
    }
    // The duplicate test comes first, so a name already in a full table gives -OS_EALREADY rather
    // than -OS_ENOMEM.
    if (r == 0 && n_disks == MAX_DISKS) {
        r = -OS_ENOMEM;
    }
    if (r == 0) {
        disks[n_disks++] = disk;
    }
    pthread_mutex_unlock(&lock);
    return r;
}

struct disk_info *disk_access_find(const char *name) {
    struct disk_info *found = nullptr;
    pthread_mutex_lock(&lock);
    // A null name skips the loop and gives null, which is how a device without a defined unit ends
    // up with no disk.
    for (size_t i = 0; i < n_disks && name != nullptr; i++) {
        if (strcmp(disks[i]->name, name) == 0) {
            found = disks[i];
        }
    }
    pthread_mutex_unlock(&lock);
    return found;
}

int usbd_add_descriptor(enum usbd_desc_kind kind, uint16_t lang, const char *text) {
    (void)lang;
    return (kind > USBD_DESC_PRODUCT || text == nullptr) ? -OS_EINVAL : 0;
}

int usbd_add_configuration(enum usbd_speed speed, uint8_t attributes, uint8_t max_power, const char *name) {
    (void)max_power;
    (void)name;
    // usbd_caps_speed() reports full speed, so a high-speed configuration is turned down here
    // before its attributes are looked at.
    if (speed == USBD_SPEED_HS && usbd_caps_speed() != USBD_SPEED_HS) {
        return -OS_ENOTSUP;
    }
    // Bit 7 is reserved and must be set.
    return (attributes & 0x80) ? 0 : -OS_EINVAL;
}

static int class_index(const char *name) {
    for (size_t i = 0; i < sizeof(known_classes) / sizeof(known_classes[0]); i++) {
        if (name != nullptr && strcmp(name, known_classes[i]) == 0) {
            return (int)i;
        }
    }
    return -1;
}

int usbd_register_class(const char *name, enum usbd_speed speed) {
    int i = class_index(name);
    // The cast turns a negative speed into a large number, so one comparison keeps the index into
    // registered[] at 0 or 1.
    if (i < 0 || (unsigned)speed > USBD_SPEED_HS) {
        return -OS_ENOENT;
    }
    if (dev.registered[speed] & (1u << i)) {
        return -OS_EALREADY;
    }
    // "msc_0" has index 2, so it sets mask 0x04 in the byte of its speed; the same class can still
    // be registered for the other speed.
    dev.registered[speed] |= (uint8_t)(1u << i);
    return 0;
}

bool usbd_class_is_registered(const char *name, enum usbd_speed speed) {
    int i = class_index(name);
    return i >= 0 && (unsigned)speed <= USBD_SPEED_HS && (dev.registered[speed] & (1u << i)) != 0;
}

int usbd_device_set_code_triple(enum usbd_speed speed, uint8_t cls, uint8_t subclass, uint8_t protocol) {
    (void)speed;
    (void)cls;
    (void)subclass;
    (void)protocol;
    return 0;
}

int usbd_msc_define_lun(const char *disk, const char *vendor, const char *product, const char *revision) {
    (void)vendor;
    (void)product;
    (void)revision;
    // Only the pointer is stored, so the string must stay valid. The disk is looked up at each
    // host request and may be registered after this call.
    dev.msc_disk = disk;
    return 0;
}

int usbd_msg_register_cb(usbd_msg_cb_t cb) {
    dev.cb = cb;
    return 0;
}

int usbd_self_powered(bool self_powered) {
    dev.self_powered = self_powered;
    return 0;
}

int usbd_init(void) {
    dev.initialised = true;
    return 0;
}

int usbd_enable(void) {
    if (!dev.initialised) {
        return -OS_EPERM;
    }
    dev.enabled = true;
    return 0;
}

int usbd_disable(void) {
    // The initialised flag stays set, so the device can be enabled again without another
    // usbd_init().
    dev.enabled = false;
    return 0;
}

bool usbd_can_detect_vbus(void) {
    return false;
}

enum usbd_speed usbd_caps_speed(void) {
    return USBD_SPEED_FS;
}

bool usbd_is_enabled(void) {
    return dev.enabled;
}

// ---- Mass-storage function, as the host reaches it ----

static struct disk_info *msc_disk(void) {
    return dev.enabled ? disk_access_find(dev.msc_disk) : nullptr;
}

int usb_host_status(void) {
    struct disk_info *d = msc_disk();
    return d == nullptr ? -OS_ENODEV : d->ops->status(d);
}

int usb_host_capacity(uint32_t *sector_count, uint32_t *sector_size) {
    struct disk_info *d = msc_disk();
    if (d == nullptr) {
        return -OS_ENODEV;
    }
    int r = d->ops->ioctl(d, DISK_IOCTL_GET_SECTOR_COUNT, sector_count);
    // The size is asked for only when the count succeeded; otherwise the first error is returned
    // and *sector_size is left as it was.
    return r != 0 ? r : d->ops->ioctl(d, DISK_IOCTL_GET_SECTOR_SIZE, sector_size);
}

int usb_host_read(uint8_t *buf, uint32_t sector, uint32_t count) {
    struct disk_info *d = msc_disk();
    if (d == nullptr) {
        return -OS_ENODEV;
    }
    for (uint32_t i = 0; i < count; i++) {
        // Sectors go one at a time: sector 10 with count 3 fills buf at offsets 0, 512 and 1024.
        // On an error the sectors before it are already in buf.
        int r = d->ops->read(d, buf + i * 512, sector + i, 1);
        if (r != 0) {
            return r;
        }
    }
    return 0;
}

int usb_host_write(const uint8_t *buf, uint32_t sector, uint32_t count) {
    struct disk_info *d = msc_disk();
    if (d == nullptr) {
        return -OS_ENODEV;
    }
    if (d->ops->status(d) & DISK_STATUS_WR_PROTECT) {
        return -OS_EACCES; // the host sees a write-protected medium and sends nothing
    }
    int r = 0;
    // A failing sector ends the loop instead of returning, so that the sync below still runs and r
    // keeps the error.
    for (uint32_t i = 0; i < count && r == 0; i++) {
        r = d->ops->write(d, buf + i * 512, sector + i, 1);
    }
    d->ops->ioctl(d, DISK_IOCTL_CTRL_SYNC, nullptr);
    return r;
}
