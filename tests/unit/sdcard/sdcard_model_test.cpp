// The simulated SD card, driven byte by byte as an SPI host would: power-up, initialisation of
// each card kind, CSD capacities, CRC rules, block reads and writes, busy, and the faults.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/sdcard_model.h"

namespace {

std::string tmp_path(const char *name) {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/sdcard_model_test.XXXXXX";
        dir = mkdtemp(tmpl);
    }
    return dir + "/" + name;
}

// A bare SPI-mode host with just enough protocol to exercise the card.
struct Host {
    host_sdcard *card = nullptr;
    std::string image;

    explicit Host(const host_sdcard_config &config, const char *name = "card.img", uint32_t file_blocks = 1024) {
        image = tmp_path(name);
        unlink(image.c_str());
        if (file_blocks) {
            // A patterned image: byte i of block b is (b * 7 + i) & 0xFF.
            FILE *f = fopen(image.c_str(), "wb");
            for (uint32_t b = 0; b < file_blocks; b++) {
                for (int i = 0; i < 512; i++) {
                    fputc((int)((b * 7 + i) & 0xFF), f);
                }
            }
            fclose(f);
        }
        EXPECT_EQ(0, host_sdcard_open(&card, image.c_str(), nullptr, &config));
    }
    ~Host() { host_sdcard_close(card); }

    uint8_t x(uint8_t b = 0xFF) { return host_sdcard_exchange(card, true, b); }
    void idle_clocks(int bytes) {
        for (int i = 0; i < bytes; i++) {
            host_sdcard_exchange(card, false, 0xFF);
        }
    }
    void frame(uint8_t cmd, uint32_t arg, bool bad_crc = false) {
        uint8_t f[6] = {(uint8_t)(0x40 | cmd), (uint8_t)(arg >> 24), (uint8_t)(arg >> 16), (uint8_t)(arg >> 8), (uint8_t)arg, 0};
        f[5] = (uint8_t)((host_sdcard_crc7(f, 5) << 1) | 1);
        if (bad_crc) {
            f[5] ^= 0x10;
        }
        for (uint8_t b : f) {
            x(b);
        }
    }
    // R1 (or -1 when no byte with bit 7 clear comes within 16 bytes), then `extra` bytes.
    int cmd(uint8_t c, uint32_t arg, std::vector<uint8_t> *extra = nullptr, size_t n = 0, bool bad_crc = false) {
        frame(c, arg, bad_crc);
        int r1 = -1;
        for (int i = 0; i < 16 && r1 < 0; i++) {
            uint8_t b = x();
            if (!(b & 0x80)) {
                r1 = b;
            }
        }
        if (extra) {
            extra->clear();
            for (size_t i = 0; r1 >= 0 && i < n; i++) {
                extra->push_back(x());
            }
        }
        return r1;
    }
    int acmd(uint8_t c, uint32_t arg) {
        cmd(55, 0);
        return cmd(c, arg);
    }
    // The first byte that is not 0xFF within 600 bytes (a token), or -1.
    int token() {
        for (int i = 0; i < 600; i++) {
            uint8_t b = x();
            if (b != 0xFF) {
                return b;
            }
        }
        return -1;
    }
    // A data block after its start token; checks the CRC the card sent.
    std::vector<uint8_t> data(size_t n) {
        std::vector<uint8_t> d;
        EXPECT_EQ(0xFE, token());
        for (size_t i = 0; i < n; i++) {
            d.push_back(x());
        }
        uint16_t crc = (uint16_t)(x() << 8);
        crc |= x();
        EXPECT_EQ(host_sdcard_crc16(d.data(), (uint32_t)n), crc);
        return d;
    }
    // Sends a token and a block; returns the data response and counts the busy bytes after it.
    int send_block(uint8_t tok, const std::vector<uint8_t> &block, int *busy = nullptr, bool good_crc = false) {
        x(0xFF);
        x(tok);
        for (uint8_t b : block) {
            x(b);
        }
        uint16_t crc = good_crc ? host_sdcard_crc16(block.data(), (uint32_t)block.size()) : 0xFFFF;
        x((uint8_t)(crc >> 8));
        x((uint8_t)crc);
        int response = -1;
        for (int i = 0; i < 16 && response < 0; i++) {
            uint8_t b = x();
            if ((b & 0x11) == 0x01) {
                response = b & 0x1F;
            }
        }
        int n = wait_not_busy();
        if (busy) {
            *busy = n;
        }
        return response;
    }
    // CMD12 in a multi-block read; returns the stuff byte.
    int stop_read() {
        frame(12, 0);
        int stuff = x();
        EXPECT_EQ(0x00, x());
        wait_not_busy();
        return stuff;
    }
    int wait_not_busy() {
        int n = 0;
        while (x() == 0x00 && n < 1000) {
            n++;
        }
        return n;
    }
    // The whole start-up a driver performs; returns the OCR's first byte or -1.
    int init(bool hcs = true) {
        idle_clocks(10);
        if (cmd(0, 0) != 1) {
            return -1;
        }
        std::vector<uint8_t> r7;
        int v = cmd(8, 0x1AA, &r7, 4);
        uint32_t arg = (v == 1 && hcs) ? 0x40000000u : 0;
        int r = -1;
        for (int i = 0; i < 20 && r != 0; i++) {
            r = acmd(41, arg);
        }
        if (r != 0) {
            return -1;
        }
        std::vector<uint8_t> ocr;
        cmd(58, 0, &ocr, 4);
        return ocr[0];
    }
};

host_sdcard_config config(host_sdcard_kind kind) {
    host_sdcard_config c;
    host_sdcard_config_init(&c, kind);
    return c;
}

// The capacity a driver computes from the CSD.
uint64_t csd_blocks(const std::vector<uint8_t> &csd) {
    if ((csd[0] >> 6) == 1) {
        uint32_t c_size = (uint32_t)(csd[7] & 0x3F) << 16 | (uint32_t)csd[8] << 8 | csd[9];
        return (uint64_t)(c_size + 1) * 1024;
    }
    unsigned bl = csd[5] & 0x0F;
    unsigned mult = ((csd[9] & 3) << 1) | (csd[10] >> 7);
    unsigned c_size = ((csd[6] & 3) << 10) | (csd[7] << 2) | (csd[8] >> 6);
    return (uint64_t)(((1u << bl) / 512) << (mult + 2)) * (c_size + 1);
}

TEST(SdcardCrc, KnownFrames) {
    struct {
        std::vector<uint8_t> frame;
        uint8_t last;
    } cases[] = {
        {{0x40, 0, 0, 0, 0}, 0x95},         // CMD0
        {{0x48, 0, 0, 0x01, 0xAA}, 0x87},   // CMD8 0x1AA
        {{0x51, 0, 0, 0, 0}, 0x55},         // CMD17 0
        {{0x77, 0, 0, 0, 0}, 0x65},         // CMD55
        {{0x69, 0x40, 0, 0, 0}, 0x77},      // ACMD41 HCS
    };
    for (auto &c : cases) {
        EXPECT_EQ(c.last, (host_sdcard_crc7(c.frame.data(), 5) << 1) | 1) << (int)c.frame[0];
    }
    std::vector<uint8_t> ff(512, 0xFF);
    EXPECT_EQ(0x7FA1, host_sdcard_crc16(ff.data(), 512));
    const uint8_t text[] = "123456789";
    EXPECT_EQ(0x31C3, host_sdcard_crc16(text, 9)); // CRC-16/XMODEM check value
}

TEST(SdcardPowerUp, NeedsClocksAndAValidCmd0) {
    Host h(config(HOST_SDCARD_V2_HC));
    // No power-up clocks yet: silence.
    EXPECT_EQ(-1, h.cmd(0, 0));
    h.idle_clocks(10);
    // In SD mode a CMD0 with a bad CRC is not heard, nor is any other command.
    EXPECT_EQ(-1, h.cmd(0, 0, nullptr, 0, true));
    EXPECT_EQ(-1, h.cmd(8, 0x1AA));
    EXPECT_EQ(1, h.cmd(0, 0));
    // In SPI mode CMD0 and CMD8 still check their CRC; other commands do not until CMD59.
    EXPECT_EQ(0x09, h.cmd(0, 0, nullptr, 0, true));
    EXPECT_EQ(0x09, h.cmd(8, 0x1AA, nullptr, 0, true));
    EXPECT_EQ(0x01, h.cmd(58, 0, nullptr, 0, true));
    EXPECT_EQ(0x01, h.cmd(59, 1));
    EXPECT_EQ(0x09, h.cmd(58, 0, nullptr, 0, true));
}

TEST(SdcardPowerUp, AnswerComesAfterTheResponseDelay) {
    host_sdcard_config c = config(HOST_SDCARD_V2_SC);
    c.response_delay = 5;
    Host h(c);
    h.idle_clocks(10);
    h.frame(0, 0);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(0xFF, h.x()) << i;
    }
    EXPECT_EQ(0x01, h.x());
    EXPECT_EQ(0xFF, h.x());
}

TEST(SdcardInit, EachKind) {
    struct {
        host_sdcard_kind kind;
        int cmd8_r1;
        int ocr0;
    } cases[] = {
        {HOST_SDCARD_V1, 0x05, 0x80},
        {HOST_SDCARD_V2_SC, 0x01, 0x80},
        {HOST_SDCARD_V2_HC, 0x01, 0xC0},
    };
    for (auto &c : cases) {
        Host h(config(c.kind));
        h.idle_clocks(10);
        ASSERT_EQ(1, h.cmd(0, 0));
        std::vector<uint8_t> r7;
        EXPECT_EQ(c.cmd8_r1, h.cmd(8, 0x1AA, &r7, 4)) << c.kind;
        if (c.cmd8_r1 == 1) {
            EXPECT_EQ((std::vector<uint8_t>{0, 0, 0x01, 0xAA}), r7);
        }
        // Before initialisation: OCR busy, and data commands are illegal in idle state.
        std::vector<uint8_t> ocr;
        EXPECT_EQ(1, h.cmd(58, 0, &ocr, 4));
        EXPECT_EQ(0, ocr[0] & 0x80);
        EXPECT_EQ(0x05, h.cmd(17, 0));
        EXPECT_EQ(0x05, h.cmd(41, 0)); // CMD41 without CMD55
        // ACMD41 answers idle for init_polls rounds, then 0.
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(1, h.acmd(41, 0x40000000));
        }
        EXPECT_EQ(0, h.acmd(41, 0x40000000));
        EXPECT_EQ(0, h.cmd(58, 0, &ocr, 4));
        EXPECT_EQ(c.ocr0, ocr[0]) << c.kind;
        EXPECT_EQ(0, h.cmd(16, 512));
    }
}

TEST(SdcardInit, HighCapacityNeedsHcsAndCmd8) {
    {
        Host h(config(HOST_SDCARD_V2_HC));
        EXPECT_EQ(-1, h.init(false)); // ACMD41 without HCS: idle for ever
    }
    {
        // Without CMD8 the card takes the host for a version 1 host.
        Host h(config(HOST_SDCARD_V2_HC));
        h.idle_clocks(10);
        h.cmd(0, 0);
        int r = -1;
        for (int i = 0; i < 20 && r != 0; i++) {
            r = h.acmd(41, 0x40000000);
        }
        EXPECT_EQ(1, r);
    }
    {
        // A voltage the card does not take: no R7 at all.
        Host h(config(HOST_SDCARD_V2_SC));
        h.idle_clocks(10);
        h.cmd(0, 0);
        EXPECT_EQ(-1, h.cmd(8, 0x2AA));
    }
}

TEST(SdcardCsd, CapacityAsTheDriverReadsIt) {
    struct {
        host_sdcard_kind kind;
        uint32_t blocks;
        uint64_t reported;
    } cases[] = {
        {HOST_SDCARD_V1, 2097152, 2097152},      // READ_BL_LEN 9, C_SIZE_MULT 7, C_SIZE 4095
        {HOST_SDCARD_V2_SC, 16384, 16384},
        {HOST_SDCARD_V2_SC, 4194304, 4194304},   // 2 GiB: READ_BL_LEN 10
        {HOST_SDCARD_V2_SC, 8388608, 8388608},   // 4 GiB: READ_BL_LEN 11
        {HOST_SDCARD_V1, 1000, 1000},            // 125 x 8
        {HOST_SDCARD_V1, 1001, 1000},            // rounded down to whole units of 4 blocks
        {HOST_SDCARD_V1, 20000003, 8388608},     // beyond what a version 1 CSD states: the most it can
        {HOST_SDCARD_V2_HC, (0x3B37 + 1) * 1024, (0x3B37 + 1) * 1024},
        {HOST_SDCARD_V2_HC, 16384 + 1000, 16384},
        {HOST_SDCARD_V2_HC, 0x7FFFFC00u, 0x7FFFFC00u}, // 1 TiB: C_SIZE above 16 bits
    };
    for (auto &c : cases) {
        host_sdcard_config cfg = config(c.kind);
        cfg.blocks = c.blocks;
        Host h(cfg, "csd.img", 0);
        ASSERT_EQ(c.kind == HOST_SDCARD_V2_HC ? 0xC0 : 0x80, h.init());
        EXPECT_EQ(0, h.cmd(9, 0));
        std::vector<uint8_t> csd = h.data(16);
        EXPECT_EQ((host_sdcard_crc7(csd.data(), 15) << 1) | 1, csd[15]);
        EXPECT_EQ(c.kind == HOST_SDCARD_V2_HC ? 1 : 0, csd[0] >> 6);
        EXPECT_EQ(c.reported, csd_blocks(csd)) << c.blocks;
        EXPECT_EQ(c.reported, host_sdcard_blocks(h.card));
    }
    // The example of a version 1 CSD field by field.
    host_sdcard_config cfg = config(HOST_SDCARD_V1);
    cfg.blocks = 2097152;
    Host h(cfg, "csd.img", 0);
    h.init();
    h.cmd(9, 0);
    std::vector<uint8_t> csd = h.data(16);
    EXPECT_EQ(9, csd[5] & 0x0F);
    EXPECT_EQ(7, ((csd[9] & 3) << 1) | (csd[10] >> 7));
    EXPECT_EQ(4095, ((csd[6] & 3) << 10) | (csd[7] << 2) | (csd[8] >> 6));
}

TEST(SdcardCsd, SizeFromTheImageFile) {
    Host h(config(HOST_SDCARD_V2_SC), "size.img", 64);
    EXPECT_EQ(64u, host_sdcard_blocks(h.card));
    // Below the smallest high-capacity size the card still states one unit of 1024 blocks.
    Host hc(config(HOST_SDCARD_V2_HC), "size.img", 64);
    EXPECT_EQ(1024u, host_sdcard_blocks(hc.card));
}

TEST(SdcardBlocks, SingleReadAndWriteByAddressingMode) {
    for (host_sdcard_kind kind : {HOST_SDCARD_V2_SC, HOST_SDCARD_V2_HC}) {
        Host h(config(kind));
        ASSERT_GE(h.init(), 0);
        uint32_t unit = kind == HOST_SDCARD_V2_HC ? 1 : 512;
        EXPECT_EQ(0, h.cmd(17, 5 * unit));
        std::vector<uint8_t> d = h.data(512);
        for (int i = 0; i < 512; i++) {
            ASSERT_EQ((5 * 7 + i) & 0xFF, d[i]) << i;
        }
        std::vector<uint8_t> block(512);
        for (int i = 0; i < 512; i++) {
            block[i] = (uint8_t)(i * 3);
        }
        EXPECT_EQ(0, h.cmd(24, 9 * unit));
        int busy = 0;
        EXPECT_EQ(0x05, h.send_block(0xFE, block, &busy));
        EXPECT_GE(busy, 1);
        EXPECT_EQ(0, h.cmd(17, 9 * unit));
        EXPECT_EQ(block, h.data(512));
        // Errors: out of range, and a byte address off a block boundary.
        EXPECT_EQ(1024u, host_sdcard_blocks(h.card));
        EXPECT_EQ(0x40, h.cmd(17, 1024 * unit));
        EXPECT_EQ(0x40, h.cmd(24, 1024 * unit));
        if (kind == HOST_SDCARD_V2_SC) {
            EXPECT_EQ(0x20, h.cmd(17, 100));
            std::vector<uint8_t> st;
            EXPECT_EQ(0, h.cmd(13, 0, &st, 1));
            EXPECT_EQ(0x80, st[0]); // out of range, remembered until read
        }
        EXPECT_EQ(0x04, h.cmd(12, 0));  // nothing to stop
        EXPECT_EQ(0x04, h.cmd(33, 0));  // unknown command
    }
    // The write reached the image file.
    FILE *f = fopen(tmp_path("card.img").c_str(), "rb");
    fseek(f, 9 * 512 + 10, SEEK_SET);
    EXPECT_EQ(30, fgetc(f));
    fclose(f);
}

TEST(SdcardBlocks, MultiBlockWriteStreamAndStopToken) {
    Host h(config(HOST_SDCARD_V2_HC));
    ASSERT_GE(h.init(), 0);
    EXPECT_EQ(0, h.cmd(25, 60));
    std::vector<uint8_t> block(512, 0xA5);
    EXPECT_EQ(0x05, h.send_block(0xFC, block));
    // Between blocks the host may deselect the card; the stream stays open.
    h.idle_clocks(3);
    block.assign(512, 0x5A);
    EXPECT_EQ(0x05, h.send_block(0xFC, block));
    // A command is not heard while the stream waits for a token.
    EXPECT_EQ(-1, h.cmd(17, 0));
    // Stop: one byte later the card is busy, then ready.
    h.x(0xFD);
    h.x();
    EXPECT_EQ(0x00, h.x());
    EXPECT_GE(h.wait_not_busy(), 0);
    EXPECT_EQ(1u, host_sdcard_stop_tokens(h.card));
    EXPECT_EQ(1u, host_sdcard_command_count(h.card, 25));
    EXPECT_EQ(0, h.cmd(18, 60));
    EXPECT_EQ(std::vector<uint8_t>(512, 0xA5), h.data(512));
    EXPECT_EQ(std::vector<uint8_t>(512, 0x5A), h.data(512));
    h.stop_read();
    // Past the card's end a stream gets a write error for the block beyond.
    EXPECT_EQ(0, h.cmd(25, 1023));
    EXPECT_EQ(0x05, h.send_block(0xFC, block));
    EXPECT_EQ(0x0D, h.send_block(0xFC, block));
    // After the error the card listens for commands again.
    EXPECT_EQ(0, h.cmd(13, 0));
}

TEST(SdcardBlocks, MultiBlockReadStopsAtCmd12AndAtTheEnd) {
    Host h(config(HOST_SDCARD_V2_SC));
    ASSERT_GE(h.init(), 0);
    EXPECT_EQ(0, h.cmd(18, 1021 * 512));
    for (uint32_t b = 1021; b < 1024; b++) {
        std::vector<uint8_t> d = h.data(512);
        EXPECT_EQ((b * 7) & 0xFF, d[0]);
    }
    EXPECT_EQ(0x08, h.token()); // data error token: out of range
    // CMD12: a stuff byte, then R1 0 and a short busy; the card is ready afterwards.
    EXPECT_EQ(0xFF, h.stop_read());
    EXPECT_EQ(0, h.cmd(17, 0));
    EXPECT_EQ(0, h.data(512)[0]);
    // Stopping in the middle of a block: the stuff byte is whatever was being sent.
    EXPECT_EQ(0, h.cmd(18, 0));
    EXPECT_EQ(0xFE, h.token());
    for (int i = 0; i < 100; i++) {
        h.x();
    }
    EXPECT_EQ(100 + 6, h.stop_read());
    EXPECT_EQ(0xFF, h.x());
}

TEST(SdcardBlocks, BusyCardIgnoresCommands) {
    host_sdcard_config c = config(HOST_SDCARD_V2_HC);
    c.busy_bytes = 50;
    Host h(c);
    ASSERT_GE(h.init(), 0);
    EXPECT_EQ(0, h.cmd(24, 1));
    h.x(0xFF);
    h.x(0xFE);
    for (int i = 0; i < 514; i++) {
        h.x(0);
    }
    EXPECT_EQ(0x05, h.x() & 0x1F);
    // Clocks with chip select high count towards programming, too.
    h.idle_clocks(10);
    EXPECT_EQ(0x00, h.x());
    h.frame(13, 0); // sent while busy: not heard
    h.wait_not_busy();
    EXPECT_EQ(0u, host_sdcard_command_count(h.card, 13));
    EXPECT_EQ(0, h.cmd(13, 0));
    EXPECT_EQ(1u, host_sdcard_command_count(h.card, 13));
}

TEST(SdcardBlocks, DataCrcCheckedOnlyWhenOn) {
    Host h(config(HOST_SDCARD_V2_HC));
    ASSERT_GE(h.init(), 0);
    std::vector<uint8_t> block(512, 7);
    EXPECT_EQ(0, h.cmd(24, 2));
    EXPECT_EQ(0x05, h.send_block(0xFE, block));
    EXPECT_EQ(0, h.cmd(59, 1));
    EXPECT_EQ(0, h.cmd(24, 2));
    EXPECT_EQ(0x0B, h.send_block(0xFE, block));
    EXPECT_EQ(0, h.cmd(24, 2));
    EXPECT_EQ(0x05, h.send_block(0xFE, block, nullptr, true));
}

TEST(SdcardFaults, RegistersAndAnswers) {
    {
        host_sdcard_config c = config(HOST_SDCARD_V2_HC);
        c.absent = true;
        Host h(c);
        h.idle_clocks(10);
        EXPECT_EQ(-1, h.cmd(0, 0));
    }
    {
        host_sdcard_config c = config(HOST_SDCARD_V2_SC);
        c.cmd8_r1 = 0x03;
        Host h(c);
        h.idle_clocks(10);
        h.cmd(0, 0);
        EXPECT_EQ(0x03, h.cmd(8, 0x1AA));
    }
    {
        host_sdcard_config c = config(HOST_SDCARD_V2_SC);
        c.reject_cmd9 = true;
        c.reject_cmd16 = true;
        Host h(c);
        ASSERT_GE(h.init(), 0);
        EXPECT_EQ(0x04, h.cmd(9, 0));
        EXPECT_EQ(0x40, h.cmd(16, 512));
    }
    {
        host_sdcard_config c = config(HOST_SDCARD_V2_HC);
        c.csd_structure = 2;
        Host h(c);
        ASSERT_GE(h.init(), 0);
        EXPECT_EQ(0, h.cmd(9, 0));
        EXPECT_EQ(2, h.data(16)[0] >> 6);
    }
    {
        // Never leaves idle state.
        host_sdcard_config c = config(HOST_SDCARD_V1);
        c.init_polls = 1000;
        Host h(c);
        EXPECT_EQ(-1, h.init());
    }
}

TEST(SdcardFaults, FailingAndRemovedDuringWrites) {
    {
        host_sdcard_config c = config(HOST_SDCARD_V2_HC);
        c.fail_writes_after = 2;
        Host h(c);
        ASSERT_GE(h.init(), 0);
        std::vector<uint8_t> block(512, 1);
        EXPECT_EQ(0, h.cmd(25, 0));
        EXPECT_EQ(0x05, h.send_block(0xFC, block));
        EXPECT_EQ(0x05, h.send_block(0xFC, block));
        EXPECT_EQ(0x0D, h.send_block(0xFC, block));
        std::vector<uint8_t> st;
        EXPECT_EQ(0, h.cmd(13, 0, &st, 1));
        EXPECT_EQ(0x04, st[0]);
        EXPECT_EQ(0, h.cmd(17, 2));
        EXPECT_EQ(14, h.data(512)[0]); // block 2 kept its old contents
    }
    {
        host_sdcard_config c = config(HOST_SDCARD_V2_HC);
        c.remove_after_writes = 1;
        Host h(c);
        ASSERT_GE(h.init(), 0);
        std::vector<uint8_t> block(512, 1);
        EXPECT_EQ(0, h.cmd(25, 0));
        EXPECT_EQ(0x05, h.send_block(0xFC, block));
        EXPECT_EQ(-1, h.send_block(0xFC, block));
        EXPECT_EQ(-1, h.cmd(13, 0));
    }
}

TEST(SdcardConfig, Options) {
    host_sdcard_config c = config(HOST_SDCARD_V1);
    struct {
        const char *key, *value;
        bool ok;
    } cases[] = {
        {"kind", "sdhc", true},      {"kind", "mmc", false},
        {"blocks", "4294967295", true}, {"blocks", "4294967296", false}, {"blocks", "-1", false}, {"blocks", "", false},
        {"init_polls", "10", true},  {"init_polls", "x", false},
        {"response_delay", "9", false}, {"busy_bytes", "0", false},
        {"cmd8_r1", "0x3", true},   {"csd_structure", "4", false},
        {"fail_writes_after", "5", true}, {"colour", "blue", false},
    };
    for (auto &k : cases) {
        EXPECT_EQ(k.ok, host_sdcard_config_set(&c, k.key, k.value)) << k.key << "=" << k.value;
    }
    EXPECT_EQ(HOST_SDCARD_V2_HC, c.kind);
    EXPECT_EQ(0xFFFFFFFFu, c.blocks);
    EXPECT_EQ(10, c.init_polls);
    EXPECT_EQ(3, c.cmd8_r1);
    EXPECT_EQ(5, c.fail_writes_after);
}

} // namespace
