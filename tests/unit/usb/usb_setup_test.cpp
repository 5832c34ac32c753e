// The USB set-up after boot.py chose the data channel without the console: only the data
// channel's serial class is registered, and the drive is offered as always.
#include <gtest/gtest.h>

#include "platform/host/usb_device.h"
#include "platform/host/usb_host.h"
#include "platform/os_errno.h"
#include "supervisor/port.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/usb.h"

TEST(UsbSetUp, ChannelsFollowTheChoices) {
    port_heap_init();
    port_init();
    usb_set_defaults();
    usb_cdc_set_channels(false, true);
    usb_init();
    EXPECT_TRUE(usbd_is_enabled());
    EXPECT_EQ(usb_cdc_console_channel(), nullptr);
    usb_cdc_channel_t *data = usb_cdc_data_channel();
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->rx_buffer, nullptr);
    EXPECT_FALSE(usbd_class_is_registered("cdc_acm_0", USBD_SPEED_FS));
    EXPECT_TRUE(usbd_class_is_registered("cdc_acm_1", USBD_SPEED_FS));
    EXPECT_TRUE(usbd_class_is_registered("msc_0", USBD_SPEED_FS));
}
