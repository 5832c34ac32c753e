// The display core's rotation and clipping, and the address windows the display bus sends,
// recorded by a bus whose operations keep every transfer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared-module/displayio/display_bus.h"
#include "shared-module/displayio/display_core.h"

namespace {

// Checks two things: the window commands a display bus sends for an area, and the rotation and
// clipping a display core computes. The bus tests build a bus whose send operation appends each
// transfer to one shared list, call the region update, then compare the list entry by entry.
// Because that list outlives each test, it has to be cleared before every update. The core tests
// need no bus and read the results straight from the core or the clipped area.
struct Transfer {
    display_byte_type_t type;
    display_chip_select_behavior_t cs;
    std::vector<uint8_t> bytes;
};

std::vector<Transfer> transfers;

// Serves as reset, free check and transaction start alike, so each of these reports success.
bool yes(ov_obj_t) {
    return true;
}
void nothing(ov_obj_t) {
}
// Copies the bytes, so the checks made after the update do not depend on the sender's buffer still
// existing.
void record(ov_obj_t, display_byte_type_t type, display_chip_select_behavior_t cs, const uint8_t *data, uint32_t len) {
    transfers.push_back({type, cs, std::vector<uint8_t>(data, data + len)});
}

displayio_display_bus_t make_bus(uint16_t ram, bool data_as_commands = false, bool sh1107 = false,
    bool little_endian = false, uint16_t set_current_column = DISPLAY_NO_COMMAND) {
    displayio_display_bus_t bus = {};
    bus.bus_reset = yes;
    bus.bus_free = yes;
    bus.begin_transaction = yes;
    bus.send = record;
    bus.end_transaction = nothing;
    // One limit serves both axes. The cases below show its effect: 0xFF gives one-byte bounds,
    // 0x100 gives two-byte bounds.
    bus.ram_width = bus.ram_height = ram;
    bus.column_command = 0x2A;
    bus.row_command = 0x2B;
    bus.set_current_column_command = set_current_column;
    bus.set_current_row_command = DISPLAY_NO_COMMAND;
    bus.data_as_commands = data_as_commands;
    bus.SH1107_addressing = sh1107;
    bus.address_little_endian = little_endian;
    return bus;
}

displayio_display_core_t make_core(uint16_t width, uint16_t height, uint8_t depth, bool share_row) {
    displayio_display_core_t core = {};
    core.width = width;
    core.height = height;
    core.colorspace.depth = depth;
    core.colorspace.bytes_per_cell = 1;
    core.colorspace.pixels_in_byte_share_row = share_row;
    // Runs after the size is filled in, because the area and transform are derived from width and
    // height.
    displayio_display_core_set_rotation(&core, 0);
    return core;
}

// The call's parentheses also keep the commas of a braced list from splitting the arguments of the
// EXPECT macros.
std::vector<uint8_t> bytes(std::initializer_list<int> v) {
    return std::vector<uint8_t>(v.begin(), v.end());
}

TEST(DisplayBus, ColumnWindowEncodings) {
    struct Case {
        const char *name;
        displayio_display_bus_t bus;
        std::vector<uint8_t> block;
    } cases[] = {
        {"two bytes, high first", make_bus(0x100), bytes({0x00, 0x00, 0x00, 0xEF})},
        {"single byte bounds", make_bus(0xFF), bytes({0x00, 0xEF})},
        {"little endian", make_bus(0x100, false, false, true), bytes({0x00, 0x00, 0xEF, 0x00})},
    };
    displayio_display_core_t core = make_core(240, 320, 16, true);
    // The area's end is exclusive while the sent bound is inclusive, so x2 = 240 goes out as 239,
    // or 0xEF.
    displayio_area_t area = {0, 0, 240, 1, nullptr};
    for (auto &c : cases) {
        transfers.clear();
        displayio_display_bus_set_region_to_update(&c.bus, &core, &area);
        // Column command, column bounds, row command, row bounds. The assertion stops the test
        // before the indexing below could run past the list.
        ASSERT_EQ(transfers.size(), 4u) << c.name;
        EXPECT_EQ(transfers[0].type, DISPLAY_COMMAND);
        EXPECT_EQ(transfers[0].bytes, bytes({0x2A})) << c.name;
        EXPECT_EQ(transfers[1].type, DISPLAY_DATA);
        EXPECT_EQ(transfers[1].bytes, c.block) << c.name;
        EXPECT_EQ(transfers[2].bytes, bytes({0x2B})) << c.name;
    }
}

TEST(DisplayBus, DataAsCommandsSendsOneToggledCommandTransfer) {
    displayio_display_bus_t bus = make_bus(0xFF, true);
    displayio_display_core_t core = make_core(128, 64, 1, false);
    displayio_area_t area = {0, 8, 128, 16, nullptr};
    transfers.clear();
    displayio_display_bus_set_region_to_update(&bus, &core, &area);
    // Command and bounds travel together here, giving one transfer per axis instead of two.
    ASSERT_EQ(transfers.size(), 2u);
    EXPECT_EQ(transfers[0].type, DISPLAY_COMMAND);
    EXPECT_EQ(transfers[0].cs, CHIP_SELECT_TOGGLE_EVERY_BYTE);
    // Columns 0 to 128 exclusive end at 127, or 0x7F.
    EXPECT_EQ(transfers[0].bytes, bytes({0x2A, 0x00, 0x7F}));
    // Rows of a one-bit display sharing columns are pages of 8.
    EXPECT_EQ(transfers[1].bytes, bytes({0x2B, 0x01, 0x01}));
}

TEST(DisplayBus, SH1107PagesAndSetCurrentCommand) {
    displayio_display_bus_t bus = make_bus(0x100, false, true);
    displayio_display_core_t core = make_core(64, 128, 1, false);
    displayio_area_t area = {0x23, 16, 64, 24, nullptr};
    transfers.clear();
    displayio_display_bus_set_region_to_update(&bus, &core, &area);
    ASSERT_EQ(transfers.size(), 4u);
    // Column 0x23 is split into nibbles: the high one gives 0x10 | 2 = 0x12, the low one gives
    // 0x03.
    EXPECT_EQ(transfers[1].bytes, bytes({0x12, 0x03}));
    // Row 16 lies in page 16 / 8 = 2, sent as 0xB0 | 2. No end page follows.
    EXPECT_EQ(transfers[3].bytes, bytes({0xB2}));

    // A set-current command repeats the first half of the block.
    displayio_display_bus_t current = make_bus(0x100, false, false, false, 0x4E);
    displayio_display_core_t wide = make_core(240, 320, 16, true);
    displayio_area_t row = {16, 0, 32, 1, nullptr};
    transfers.clear();
    displayio_display_bus_set_region_to_update(&current, &wide, &row);
    // Four window transfers plus two for the column's set-current command; the row one is disabled
    // in make_bus.
    ASSERT_EQ(transfers.size(), 6u);
    EXPECT_EQ(transfers[2].bytes, bytes({0x4E}));
    // The column block is 00 10 00 1F for 16 to 31, so its first half is the start column.
    EXPECT_EQ(transfers[3].bytes, bytes({0x00, 0x10}));
}

TEST(DisplayCore, RotationTransformAndPanelArea) {
    // A mirrored axis starts at its far edge: at 90 degrees the 320x240 panel becomes 240x320 and
    // x starts at 240, stepping by -1. The 450 case must match 90, showing that angles wrap at
    // 360.
    struct Case {
        int rotation;
        bool mirror_x, mirror_y, transpose;
        int16_t x2, y2;
        uint16_t tx, ty;
    } cases[] = {
        {0, false, false, false, 320, 240, 0, 0},
        {90, true, false, true, 240, 320, 240, 0},
        {180, true, true, false, 320, 240, 320, 240},
        {270, false, true, true, 240, 320, 0, 320},
        {450, true, false, true, 240, 320, 240, 0},
    };
    for (auto &c : cases) {
        displayio_display_core_t core = make_core(320, 240, 16, true);
        displayio_display_core_set_rotation(&core, c.rotation);
        EXPECT_EQ(core.transform.mirror_x, c.mirror_x) << c.rotation;
        EXPECT_EQ(core.transform.mirror_y, c.mirror_y) << c.rotation;
        EXPECT_EQ(core.transform.transpose_xy, c.transpose) << c.rotation;
        EXPECT_EQ(core.area.x2, c.x2) << c.rotation;
        EXPECT_EQ(core.area.y2, c.y2) << c.rotation;
        EXPECT_EQ(core.transform.x, c.tx) << c.rotation;
        EXPECT_EQ(core.transform.y, c.ty) << c.rotation;
        EXPECT_EQ(core.transform.dx, c.mirror_x ? -1 : 1) << c.rotation;
    }
}

TEST(DisplayCore, ClippingWidensToWholeBytes) {
    displayio_area_t clipped;
    // Depth 1 packs 8 pixels of a row per byte, so x 3..10 widens to 0..16 while y stays as it is.
    displayio_display_core_t rows = make_core(64, 32, 1, true);
    displayio_area_t area = {3, 2, 10, 5, nullptr};
    ASSERT_TRUE(displayio_display_core_clip_area(&rows, &area, &clipped));
    EXPECT_EQ(std::vector<int>({clipped.x1, clipped.y1, clipped.x2, clipped.y2}), std::vector<int>({0, 2, 16, 5}));
    // Depth 2 packs 4 pixels of a column per byte, so now y 2..5 widens to 0..8 and x is kept.
    displayio_display_core_t columns = make_core(64, 32, 2, false);
    ASSERT_TRUE(displayio_display_core_clip_area(&columns, &area, &clipped));
    EXPECT_EQ(std::vector<int>({clipped.x1, clipped.y1, clipped.x2, clipped.y2}), std::vector<int>({3, 0, 10, 8}));
    // Starts at x = 70, beyond the 64-pixel width, so nothing overlaps and only the return value
    // is checked.
    displayio_area_t outside = {70, 0, 80, 4, nullptr};
    EXPECT_FALSE(displayio_display_core_clip_area(&rows, &outside, &clipped));
}

}  // namespace
