// The simulated USB host against the board's disk callbacks: it sends only the sectors in
// which a new disk image differs from its own copy, and a write-protected drive refuses them.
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
#include "supervisor/shared/flash.h"
#include "supervisor/shared/reload.h"
#include "supervisor/shared/usb.h"

// The drive record; mounting it needs the whole interpreter, so the test marks it present.
extern fs_user_mount_t _kelvantir_usermount;
extern bool _kelvantir_present;

namespace {

const uint32_t kFatBase = 8;

class UsbHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char path[] = "/tmp/kelvantir-usb-host-XXXXXX";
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
        _kelvantir_usermount.blockdev.flags = BDEV_FLAG_USB_WRITABLE | BDEV_FLAG_CONCURRENT_WRITE_PROTECTED;
        autoreload_enable();
        ASSERT_EQ(usb_host_attach(), 0);
        view = usb_host_view(&sectors);
        ASSERT_NE(view, nullptr);
    }
    std::vector<uint8_t> image() const {
        return std::vector<uint8_t>(view, view + (size_t)sectors * 512);
    }
    static std::vector<uint8_t> device_sector(uint32_t s) {
        std::vector<uint8_t> out(512);
        EXPECT_EQ(flash_read_blocks(out.data(), s, 1), 0u);
        return out;
    }
    const uint8_t *view = nullptr;
    uint32_t sectors = 0;
};

TEST_F(UsbHost, SendsOnlyTheSectorsThatDiffer) {
    EXPECT_EQ(sectors, 1 + supervisor_flash_get_block_count());
    // The board changes sector 30 behind the host's back: the host's copy still has the old
    // contents there, and a change elsewhere must not carry the old contents back.
    std::vector<uint8_t> board(512, 0x5a);
    ASSERT_EQ(flash_write_blocks(board.data(), 30, 1), 0u);
    std::vector<uint8_t> img = image();
    for (uint32_t s : {5u, 6u, 7u, 200u, 201u}) {
        memset(img.data() + (size_t)s * 512, (int)s, 512);
    }
    uint32_t written = 0;
    ASSERT_EQ(usb_host_send_changes(img.data(), 100, &written), 0);
    EXPECT_EQ(written, 5u);
    for (uint32_t s : {5u, 6u, 7u, 200u, 201u}) {
        EXPECT_EQ(device_sector(s), std::vector<uint8_t>(512, (uint8_t)s)) << s;
    }
    EXPECT_EQ(device_sector(30), board);
    // The copy follows what was sent: the same image again sends nothing.
    ASSERT_EQ(usb_host_send_changes(img.data(), 100, &written), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(autoreload_pending());  // the writes at and after the FAT were file changes
}

TEST_F(UsbHost, WriteProtectedDriveRefusesAndTheCopyStaysTrue) {
    std::vector<uint8_t> before = device_sector(50);
    // Python owns the drive, as after storage.remount("/", readonly=False).
    _kelvantir_usermount.blockdev.flags = BDEV_FLAG_CONCURRENT_WRITE_PROTECTED;
    ASSERT_EQ(usb_host_attach(), 0);
    EXPECT_TRUE(usb_host_write_protected());
    autoreload_reset();
    std::vector<uint8_t> img = image();
    memset(img.data() + 50 * 512, 0xa5, 512);
    uint32_t written = 0;
    EXPECT_EQ(usb_host_send_changes(img.data(), 100, &written), -OS_EACCES);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(device_sector(50), before);
    EXPECT_FALSE(autoreload_pending());
    // Out-of-range commands never reach the device.
    EXPECT_EQ(usb_host_write_command(img.data(), sectors, 1), -OS_EINVAL);
    EXPECT_EQ(usb_host_write_command(img.data(), sectors - 1, 2), -OS_EINVAL);
}

TEST_F(UsbHost, DefaultSetUpHasTheConsoleChannelAndTheDrive) {
    usb_cdc_channel_t *console = usb_cdc_console_channel();
    ASSERT_NE(console, nullptr);
    EXPECT_NE(console->rx_buffer, nullptr);
    EXPECT_EQ(usb_cdc_data_channel(), nullptr);
    EXPECT_TRUE(usbd_class_is_registered("cdc_acm_0", USBD_SPEED_FS));
    EXPECT_FALSE(usbd_class_is_registered("cdc_acm_1", USBD_SPEED_FS));
    EXPECT_TRUE(usbd_class_is_registered("msc_0", USBD_SPEED_FS));
    // Once set up, the choices are fixed.
    EXPECT_FALSE(usb_msc_set_enabled(false));
    EXPECT_TRUE(usb_msc_enabled());
}

}  // namespace
