// The drive as the simulated USB host sees it: capacity, write protection while Python owns
// the drive, range checks, host writes with their sync and reload, Python's cached sector, the
// host sending only changed sectors, and the default USB set-up.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <vector>

#include "extmod/vfs_fat.h"
#include "platform/host/host.h"
#include "platform/host/usb_device.h"
#include "platform/host/usb_host.h"
#include "platform/os_errno.h"
#include "supervisor/port.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/flash.h"
#include "supervisor/shared/reload.h"
#include "supervisor/shared/usb.h"

// The drive record; mounting it needs the whole interpreter, so the test marks it present.
extern fs_user_mount_t _kelvantir_usermount;
extern bool _kelvantir_present;

namespace {

const uint32_t kFatBase = 40;

class UsbDisk : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char path[] = "/tmp/kelvantir-usb-unit-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_EQ(host_flash_open(path), 0);
        unlink(path);
        port_heap_init();
        port_init();
        supervisor_flash_init();
        _kelvantir_present = true;
        _kelvantir_usermount.fatfs.fatbase = kFatBase;
        _kelvantir_usermount.fatfs.winsect = 0xffffffff;
        usb_init();
    }
    void SetUp() override {
        // The start-up defaults: the host writes, Python reads.
        _kelvantir_usermount.blockdev.flags = BDEV_FLAG_USB_WRITABLE | BDEV_FLAG_CONCURRENT_WRITE_PROTECTED;
        autoreload_enable();
        autoreload_reset();
    }
    static std::vector<uint8_t> sector(uint32_t s) {
        std::vector<uint8_t> out(512);
        EXPECT_EQ(usb_host_read(out.data(), s, 1), 0);
        return out;
    }
};

TEST_F(UsbDisk, CapacityAndBootRecord) {
    uint32_t count = 0, size = 0;
    ASSERT_EQ(usb_host_capacity(&count, &size), 0);
    EXPECT_EQ(count, 1 + supervisor_flash_get_block_count());
    EXPECT_EQ(size, 512u);
    std::vector<uint8_t> mbr = sector(0);
    EXPECT_EQ(mbr[450], 0x06);
    EXPECT_EQ(mbr[510], 0x55);
    EXPECT_EQ(mbr[511], 0xaa);
}

TEST_F(UsbDisk, WritesAfterTheFirstFatSectorReloadOnSync) {
    struct Case {
        uint32_t sector;
        bool reload;
    } cases[] = {{kFatBase - 1, false}, {1, false}, {kFatBase, true}, {kFatBase + 100, true}};
    for (const Case &c : cases) {
        autoreload_reset();
        std::vector<uint8_t> data(512, (uint8_t)(c.sector & 0xff));
        ASSERT_EQ(usb_host_write(data.data(), c.sector, 1), 0);
        EXPECT_EQ(sector(c.sector), data) << c.sector;
        EXPECT_EQ(autoreload_pending(), c.reload) << c.sector;
    }
    // The write command's sync committed everything.
    EXPECT_FALSE(supervisor_flash_dirty());
}

TEST_F(UsbDisk, PythonOwnedDriveIsWriteProtectedForTheHost) {
    std::vector<uint8_t> before = sector(kFatBase + 5), data(512, 0x5a);
    filesystem_set_internal_writable_by_usb(false); // storage.remount("/", readonly=False)
    EXPECT_EQ(usb_host_status(), DISK_STATUS_WR_PROTECT);
    EXPECT_NE(usb_host_write(data.data(), kFatBase + 5, 1), 0);
    // Even a write that skips the status query is refused.
    struct disk_info *disk = disk_access_find("KELVANTIR");
    ASSERT_NE(disk, nullptr);
    EXPECT_NE(disk->ops->write(disk, data.data(), kFatBase + 5, 1), 0);
    EXPECT_EQ(sector(kFatBase + 5), before);
    EXPECT_FALSE(autoreload_pending());

    // With concurrent write protection off both sides write.
    filesystem_set_internal_concurrent_write_protection(false);
    EXPECT_EQ(usb_host_status(), DISK_STATUS_OK);
    EXPECT_EQ(usb_host_write(data.data(), kFatBase + 5, 1), 0);
}

TEST_F(UsbDisk, RangesPastTheEndFailWithoutWrapping) {
    uint32_t n = 0, size = 0;
    ASSERT_EQ(usb_host_capacity(&n, &size), 0);
    struct disk_info *disk = disk_access_find("KELVANTIR");
    std::vector<uint8_t> buf(1024, 0);
    EXPECT_EQ(disk->ops->read(disk, buf.data(), n - 1, 1), 0);
    const uint32_t bad[][2] = {{n, 1}, {n - 1, 2}, {0xffffffffu, 2}, {1, 0xffffffffu}};
    for (const auto &r : bad) {
        EXPECT_NE(disk->ops->read(disk, buf.data(), r[0], r[1]), 0) << r[0] << "+" << r[1];
        EXPECT_NE(disk->ops->write(disk, buf.data(), r[0], r[1]), 0) << r[0] << "+" << r[1];
    }
    // A write that includes the boot record fails and reaches the host as a failure.
    EXPECT_NE(disk->ops->write(disk, buf.data(), 0, 2), 0);
    EXPECT_EQ(disk->ops->ioctl(disk, 0x7f, nullptr), -134);
    disk->ops->ioctl(disk, DISK_IOCTL_CTRL_SYNC, nullptr); // ends the USB suspension of reload
}

TEST_F(UsbDisk, HostWriteRefreshesPythonsCachedSectorAnywhereInTheRange) {
    struct disk_info *disk = disk_access_find("KELVANTIR");
    FATFS *fs = &_kelvantir_usermount.fatfs;
    std::vector<uint8_t> three(3 * 512);
    for (size_t i = 0; i < three.size(); i++) {
        three[i] = (uint8_t)(i / 512 + 1);
    }
    fs->winsect = kFatBase + 12;
    memset(fs->win, 0, sizeof(fs->win));
    ASSERT_EQ(disk->ops->write(disk, three.data(), kFatBase + 10, 3), 0);
    EXPECT_EQ(fs->win[0], 3) << "the window held the third sector written";
    EXPECT_EQ(fs->win[511], 3);
    fs->winsect = kFatBase + 13; // just past the range: untouched
    memset(fs->win, 0, sizeof(fs->win));
    ASSERT_EQ(disk->ops->write(disk, three.data(), kFatBase + 10, 3), 0);
    EXPECT_EQ(fs->win[0], 0);
    fs->winsect = 0xffffffff;
    disk->ops->ioctl(disk, DISK_IOCTL_CTRL_SYNC, nullptr);
}

TEST_F(UsbDisk, SimulatedHostSendsOnlyTheSectorsThatDiffer) {
    ASSERT_EQ(usb_host_attach(), 0);
    uint32_t sectors = 0;
    const uint8_t *view = usb_host_view(&sectors);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(sectors, 1 + supervisor_flash_get_block_count());
    // The board changes sector 30 behind the host's back: the host's copy still has the old
    // contents there, and a change elsewhere must not carry the old contents back.
    std::vector<uint8_t> board(512, 0x5a);
    ASSERT_EQ(flash_write_blocks(board.data(), 30, 1), 0u);
    std::vector<uint8_t> img(view, view + (size_t)sectors * 512);
    for (uint32_t s : {5u, 6u, 7u, 200u, 201u}) {
        memset(img.data() + (size_t)s * 512, (int)s, 512);
    }
    uint32_t written = 0;
    ASSERT_EQ(usb_host_send_changes(img.data(), kFatBase + 60, &written), 0);
    EXPECT_EQ(written, 5u);
    for (uint32_t s : {5u, 6u, 7u, 200u, 201u}) {
        EXPECT_EQ(sector(s), std::vector<uint8_t>(512, (uint8_t)s)) << s;
    }
    EXPECT_EQ(sector(30), board);
    // The copy follows what was sent: the same image again sends nothing.
    ASSERT_EQ(usb_host_send_changes(img.data(), kFatBase + 60, &written), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(autoreload_pending());  // the writes at and after the FAT were file changes
}

TEST_F(UsbDisk, SimulatedHostMeetsWriteProtection) {
    std::vector<uint8_t> before = sector(50);
    filesystem_set_internal_writable_by_usb(false); // storage.remount("/", readonly=False)
    ASSERT_EQ(usb_host_attach(), 0);
    EXPECT_TRUE(usb_host_write_protected());
    uint32_t sectors = 0;
    const uint8_t *view = usb_host_view(&sectors);
    ASSERT_NE(view, nullptr);
    autoreload_reset();
    std::vector<uint8_t> img(view, view + (size_t)sectors * 512);
    memset(img.data() + 50 * 512, 0xa5, 512);
    uint32_t written = 0;
    EXPECT_EQ(usb_host_send_changes(img.data(), kFatBase + 60, &written), -OS_EACCES);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(sector(50), before);
    EXPECT_FALSE(autoreload_pending());
    // Out-of-range commands never reach the device.
    EXPECT_EQ(usb_host_write_command(img.data(), sectors, 1), -OS_EINVAL);
    EXPECT_EQ(usb_host_write_command(img.data(), sectors - 1, 2), -OS_EINVAL);
}

TEST_F(UsbDisk, DefaultSetUpHasTheConsoleChannelAndTheDrive) {
    usb_cdc_channel_t *console = usb_cdc_console_channel();
    ASSERT_NE(console, nullptr);
    EXPECT_NE(console->rx_buffer, nullptr);
    EXPECT_EQ(usb_cdc_data_channel(), nullptr);
    EXPECT_TRUE(usbd_class_is_registered("cdc_acm_0", USBD_SPEED_FS));
    EXPECT_FALSE(usbd_class_is_registered("cdc_acm_1", USBD_SPEED_FS));
    EXPECT_TRUE(usbd_class_is_registered("msc_0", USBD_SPEED_FS));
}

} // namespace
