// The simulated memory LCD: line updates decoded into pixels on both panel variants, the
// clear command, VCOM reporting, and malformed updates refused without touching other rows.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/host/panel_sharp.h"

namespace {

struct Panel {
    host_sharp_panel *p = nullptr;
    Panel(uint16_t w, uint16_t h, bool jdi) {
        host_sharp_config c = {w, h, jdi, nullptr, nullptr};
        EXPECT_EQ(0, host_sharp_open(&p, &c));
    }
    ~Panel() { host_sharp_close(p); }
    void send(const std::vector<uint8_t> &bytes) {
        host_sharp_select(p, true);
        for (uint8_t b : bytes) {
            host_sharp_byte(p, b);
        }
        host_sharp_select(p, false);
    }
};

// Rows of a 10-pixel Sharp panel: address (bit-reversed row number), two pixel bytes with the
// leftmost pixel in bit 7, trailer.
TEST(SharpPanel, DecodesRowsInTheirBitOrder) {
    Panel panel(10, 3, false);
    // Row 1 (0x80): pixels 0 and 9 white. Row 3 (0xC0): pixel 1 white.
    panel.send({0x80, 0x80, 0x80, 0x40, 0x00, 0xC0, 0x40, 0x00, 0x00, 0x00});
    EXPECT_EQ(0u, host_sharp_errors(panel.p)) << host_sharp_last_error(panel.p);
    EXPECT_EQ(1u, host_sharp_updates(panel.p));
    EXPECT_EQ(2u, host_sharp_last_rows(panel.p));
    EXPECT_EQ(0, host_sharp_last_vcom(panel.p));
    EXPECT_EQ(0xFFFFFFu, host_sharp_pixel(panel.p, 0, 0));
    EXPECT_EQ(0x000000u, host_sharp_pixel(panel.p, 1, 0));
    EXPECT_EQ(0xFFFFFFu, host_sharp_pixel(panel.p, 9, 0));
    EXPECT_EQ(0x808080u, host_sharp_pixel(panel.p, 0, 1)); // never written
    EXPECT_EQ(0xFFFFFFu, host_sharp_pixel(panel.p, 1, 2));
    EXPECT_EQ(0x000000u, host_sharp_pixel(panel.p, 0, 2));

    panel.send({0xC0, 0x00}); // VCOM set, no rows
    EXPECT_EQ(1, host_sharp_last_vcom(panel.p));
    EXPECT_EQ(0u, host_sharp_last_rows(panel.p));
    panel.send({0x60, 0x00}); // clear with VCOM
    EXPECT_EQ(3u, host_sharp_updates(panel.p));
    EXPECT_EQ(0xFFFFFFu, host_sharp_pixel(panel.p, 1, 0));
    EXPECT_EQ(0xFFFFFFu, host_sharp_pixel(panel.p, 5, 1));
}

// JDI rows: plain addresses, two pixels a byte with the first in the high nibble (RGB in bits 3-1).
TEST(SharpPanel, DecodesColourRows) {
    Panel panel(3, 2, true);
    panel.send({0xD0, 0x02, 0x48, 0x20, 0x00, 0x00, 0x00});
    EXPECT_EQ(0u, host_sharp_errors(panel.p)) << host_sharp_last_error(panel.p);
    EXPECT_EQ(0x00FF00u, host_sharp_pixel(panel.p, 0, 1));
    EXPECT_EQ(0xFF0000u, host_sharp_pixel(panel.p, 1, 1));
    EXPECT_EQ(0x0000FFu, host_sharp_pixel(panel.p, 2, 1));
    EXPECT_EQ(0x808080u, host_sharp_pixel(panel.p, 0, 0));
}

TEST(SharpPanel, RefusesMalformedUpdates) {
    struct Case {
        bool jdi;
        std::vector<uint8_t> bytes;
        const char *why;
    };
    const Case cases[] = {
        {false, {0x90, 0x00}, "mode byte 0x90"},                  // colour write on a monochrome panel
        {true, {0x80, 0x00, 0x00}, "mode byte 0x80"},             // monochrome write on a colour panel
        {false, {0x80, 0x20, 0xFF, 0xFF, 0x00, 0x00}, "row 4"},   // row 4 of 3
        {true, {0x90, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, "row 4"},
        {false, {0x80, 0x40, 0xFF, 0xFF, 0x01, 0x00}, "trailer"},
        {false, {0x80, 0x40, 0xFF}, "ended after 3 bytes"},       // cut off mid-line
        {true, {0x90, 0x00}, "before its final zero bytes"},      // one final zero of two
        {false, {0x80, 0x00, 0x00}, "after the end"},
    };
    for (const Case &c : cases) {
        Panel panel(10, 3, c.jdi);
        panel.send(c.bytes);
        EXPECT_EQ(1u, host_sharp_errors(panel.p)) << c.why;
        EXPECT_EQ(0u, host_sharp_updates(panel.p)) << c.why;
        EXPECT_NE(nullptr, strstr(host_sharp_last_error(panel.p), c.why)) << host_sharp_last_error(panel.p);
        EXPECT_EQ(0x808080u, host_sharp_pixel(panel.p, 0, 2)) << c.why;
    }
}

TEST(SharpPanel, IgnoresBytesWhileDeselectedAndWritesPpm) {
    Panel panel(2, 1, false);
    host_sharp_byte(panel.p, 0x80); // not selected: not part of any update
    panel.send({0x80, 0x80, 0x40, 0x00, 0x00});
    EXPECT_EQ(0u, host_sharp_errors(panel.p));
    char tmpl[] = "/tmp/panel_sharp_test.XXXXXX";
    std::string path = std::string(mkdtemp(tmpl)) + "/p.ppm";
    ASSERT_TRUE(host_sharp_write_image(panel.p, path.c_str()));
    FILE *f = fopen(path.c_str(), "rb");
    char data[64] = {};
    size_t n = fread(data, 1, sizeof(data), f);
    fclose(f);
    std::string image(data, n);
    std::string pixels = std::string(3, '\0') + std::string(3, '\xff');
    EXPECT_EQ(0u, image.find("P6\n"));
    EXPECT_NE(std::string::npos, image.find("\n2 1\n255\n"));
    EXPECT_EQ(pixels, image.substr(image.size() - 6));
    remove(path.c_str());
}

} // namespace
