// The stand-in's buses and pins as the port's drivers see them, with the models a board
// configuration attaches: edges and levels on pins, acknowledges and registers on I2C, chip
// selects and MISO on SPI, receive interrupts on UARTs; and the configuration's own checks.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/gpio.h"
#include "platform/host/peripherals.h"
#include "platform/i2c.h"
#include "platform/os_errno.h"
#include "platform/spi.h"
#include "platform/uart.h"

namespace {

// Drives the simulated pins and buses through the port's driver calls and checks what the attached
// models saw or answered. Models come from configuration lines passed to apply or are attached
// directly, and small recorder structs collect what the callbacks receive. No fixture resets the
// devices between tests, so the tests work on different controllers and buses; a new test should
// choose ones whose earlier settings do not matter to it.
bool apply(const char *line) {
    return host_board_config_apply(line, "test.cfg", 1);
}

struct Edges {
    // Must stay the first member: on_edge gets only this member's address and casts it to the
    // whole Edges.
    struct gpio_callback cb;
    std::vector<uint32_t> seen;
};

// pins is a bit mask, so an edge on pin 4 is recorded as 1 << 4 = 16.
void on_edge(const struct gpio_device *, struct gpio_callback *cb, gpio_port_pins_t pins) {
    reinterpret_cast<Edges *>(cb)->seen.push_back(pins);
}

TEST(Gpio, LevelsPullsAndEdges) {
    const struct gpio_device *g1 = gpio_device_get(1);
    ASSERT_TRUE(gpio_device_is_ready(g1));
    // Controllers are numbered from 0, so the count itself is the first invalid index.
    EXPECT_EQ(gpio_device_get(GPIO_CONTROLLER_COUNT), nullptr);
    // A floating input reads low; the pull decides without a driver; a driver beats the pull.
    ASSERT_EQ(gpio_pin_configure(g1, 4, GPIO_INPUT), 0);
    EXPECT_EQ(gpio_pin_get(g1, 4), 0);
    ASSERT_EQ(gpio_pin_configure(g1, 4, GPIO_INPUT | GPIO_PULL_UP), 0);
    EXPECT_EQ(gpio_pin_get(g1, 4), 1);
    // The two pulls contradict each other, and asking for both is refused.
    EXPECT_EQ(gpio_pin_configure(g1, 4, GPIO_INPUT | GPIO_PULL_UP | GPIO_PULL_DOWN), -OS_ENOTSUP);

    Edges e;
    gpio_init_callback(&e.cb, on_edge, 1u << 4);
    ASSERT_EQ(gpio_add_callback(g1, &e.cb), 0);
    ASSERT_EQ(gpio_pin_interrupt_configure(g1, 4, GPIO_INT_EDGE_FALLING), 0);
    // The host side numbers pins across all controllers, 32 to each: controller 1, pin 4 is 1 * 32
    // + 4 = 36.
    host_gpio_drive(1 * 32 + 4, 0); // falling
    host_gpio_drive(1 * 32 + 4, 1); // rising: not asked for
    host_gpio_drive(1 * 32 + 4, 1); // no change
    EXPECT_EQ(e.seen, std::vector<uint32_t>{1u << 4});
    ASSERT_EQ(gpio_pin_interrupt_configure(g1, 4, GPIO_INT_EDGE_BOTH), 0);
    host_gpio_drive(1 * 32 + 4, -1); // let go: the pull-up keeps it high, no edge
    host_gpio_drive(1 * 32 + 4, 0);
    // One entry from the falling edge before and one from the last drive to 0.
    EXPECT_EQ(e.seen.size(), 2u);
    ASSERT_EQ(gpio_remove_callback(g1, &e.cb), 0);
    // The callback is no longer registered, so removing it again is an error.
    EXPECT_EQ(gpio_remove_callback(g1, &e.cb), -OS_EINVAL);
    // This is a rising edge with both edges still enabled, so an unchanged count shows that the
    // removal took effect.
    host_gpio_drive(1 * 32 + 4, 1);
    EXPECT_EQ(e.seen.size(), 2u);
}

TEST(Gpio, OutputsActiveLowAndOpenDrain) {
    const struct gpio_device *g2 = gpio_device_get(2);
    ASSERT_EQ(gpio_pin_configure(g2, 7, GPIO_OUTPUT | GPIO_ACTIVE_LOW), 0);
    ASSERT_EQ(gpio_pin_set(g2, 7, 1), 0);
    EXPECT_EQ(host_gpio_driven_level(2 * 32 + 7), 0); // logical 1 is low
    // Reading applies the same inversion as writing, so the low pin reads back as logical 1.
    EXPECT_EQ(gpio_pin_get(g2, 7), 1);
    // The flags are replaced as a whole: without GPIO_ACTIVE_LOW, logical 0 is the low level
    // again.
    ASSERT_EQ(gpio_pin_configure(g2, 7, GPIO_OUTPUT | GPIO_OPEN_DRAIN), 0);
    ASSERT_EQ(gpio_pin_set(g2, 7, 1), 0);
    EXPECT_EQ(host_gpio_driven_level(2 * 32 + 7), -1); // released
    ASSERT_EQ(gpio_pin_set(g2, 7, 0), 0);
    EXPECT_EQ(host_gpio_driven_level(2 * 32 + 7), 0);
    // The output latch survives a reconfiguration without an initial level.
    ASSERT_EQ(gpio_pin_configure(g2, 7, GPIO_OUTPUT), 0);
    EXPECT_EQ(host_gpio_driven_level(2 * 32 + 7), 0);
    ASSERT_EQ(gpio_pin_configure(g2, 7, GPIO_OUTPUT | GPIO_OUTPUT_INIT_HIGH), 0);
    EXPECT_EQ(host_gpio_driven_level(2 * 32 + 7), 1);
    // A controller has pins 0 to 31, so 32 is the first one refused.
    EXPECT_EQ(gpio_pin_configure(g2, 32, GPIO_OUTPUT), -OS_EINVAL);
}

TEST(Gpio, WiresButtonsAndBrokenControllers) {
    const struct gpio_device *g3 = gpio_device_get(3);
    ASSERT_TRUE(apply("wire P3_01 to=P3_02"));
    ASSERT_TRUE(apply("button P3_03 pressed=1 active=high"));
    ASSERT_EQ(gpio_pin_configure(g3, 2, GPIO_INPUT | GPIO_PULL_UP), 0);
    ASSERT_EQ(gpio_pin_configure(g3, 1, GPIO_OUTPUT | GPIO_OUTPUT_INIT_LOW), 0);
    // Pin 1 drives low through the wire, which beats the pull-up on pin 2.
    EXPECT_EQ(gpio_pin_get(g3, 2), 0);
    ASSERT_EQ(gpio_pin_set(g3, 1, 1), 0);
    EXPECT_EQ(gpio_pin_get(g3, 2), 1);
    ASSERT_EQ(gpio_pin_configure(g3, 1, GPIO_INPUT), 0); // stops driving: the pull-up again
    ASSERT_EQ(gpio_pin_configure(g3, 2, GPIO_INPUT | GPIO_PULL_DOWN), 0);
    // Pin 1 is now an input without a pull, so the pull-down on pin 2 decides the level.
    EXPECT_EQ(gpio_pin_get(g3, 2), 0);
    ASSERT_EQ(gpio_pin_configure(g3, 3, GPIO_INPUT | GPIO_PULL_DOWN), 0);
    // The pressed, active-high button drives the pin high against its pull-down.
    EXPECT_EQ(gpio_pin_get(g3, 3), 1);

    // A broken controller can still be looked up, but it is not ready and its pin calls return
    // errors.
    ASSERT_TRUE(apply("gpio_broken gpio4"));
    const struct gpio_device *g4 = gpio_device_get(4);
    EXPECT_FALSE(gpio_device_is_ready(g4));
    EXPECT_EQ(gpio_pin_configure(g4, 0, GPIO_INPUT), -OS_ENODEV);
    EXPECT_LT(gpio_pin_get(g4, 0), 0);
}

TEST(I2c, RegisterFileAndAcknowledges) {
    const struct i2c_device *bus = i2c_device_get("flexcomm7_lpi2c7");
    ASSERT_TRUE(i2c_device_is_ready(bus));
    EXPECT_EQ(i2c_device_get("nowhere"), nullptr);
    ASSERT_TRUE(apply("i2c_regs flexcomm7_lpi2c7 address=0x21 size=4 init=a0a1a2a3"));
    EXPECT_FALSE(apply("i2c_regs flexcomm7_lpi2c7 address=0x21")); // taken
    // A write without data sends only the address: 0 means that a device acknowledged, -OS_EIO
    // that none did. Address 0x80 is refused beforehand because it does not fit in 7 bits.
    struct i2c_msg probe = {nullptr, 0, I2C_MSG_WRITE | I2C_MSG_STOP};
    EXPECT_EQ(i2c_transfer(bus, &probe, 1, 0x21), 0);
    EXPECT_EQ(i2c_transfer(bus, &probe, 1, 0x22), -OS_EIO);
    EXPECT_EQ(i2c_transfer(bus, &probe, 1, 0x80), -OS_EINVAL);
    // Pointer 3, two bytes stored across the wrap, then a repeated-start read from 2.
    uint8_t w[] = {3, 0x55, 0x66};
    struct i2c_msg write = {w, 3, I2C_MSG_WRITE | I2C_MSG_STOP};
    ASSERT_EQ(i2c_transfer(bus, &write, 1, 0x21), 0);
    uint8_t p = 2, r[4] = {};
    // The first message has no stop, so the restart reads on from the register pointer it has just
    // set.
    struct i2c_msg wr[2] = {{&p, 1, I2C_MSG_WRITE}, {r, 4, I2C_MSG_READ | I2C_MSG_RESTART | I2C_MSG_STOP}};
    ASSERT_EQ(i2c_transfer(bus, wr, 2, 0x21), 0);
    // The registers start as a0 a1 a2 a3. 0x55 goes to register 3 and 0x66 wraps to register 0,
    // leaving 66 a1 a2 55; four bytes from register 2 are then a2 55 66 a1, wrapping once more.
    const uint8_t want[] = {0xa2, 0x55, 0x66, 0xa1};
    EXPECT_EQ(memcmp(r, want, 4), 0);
}

struct Recorder {
    std::string got;
    std::vector<bool> selects;
    uint8_t answer;
};

// Takes the byte sent to the target and returns the one the target puts on MISO at the same time.
uint8_t record(void *ctx, uint8_t mosi) {
    Recorder *r = static_cast<Recorder *>(ctx);
    r->got.push_back((char)mosi);
    return r->answer;
}

void on_select(void *ctx, bool selected) {
    static_cast<Recorder *>(ctx)->selects.push_back(selected);
}

// Both recorders share this table; the ctx given to host_spi_attach tells them apart.
const struct host_spi_target_ops recorder_ops = {record, on_select};

TEST(Spi, ChipSelectsMisoAndConfigurations) {
    const struct spi_device *spi = spi_device_get("arduino_spi");
    ASSERT_TRUE(spi_device_is_ready(spi));
    const struct gpio_device *g0 = gpio_device_get(0);
    // The selects are active low, so both pins go high before the targets are attached and neither
    // starts out selected.
    ASSERT_EQ(gpio_pin_configure(g0, 1, GPIO_OUTPUT | GPIO_OUTPUT_INIT_HIGH), 0);
    ASSERT_EQ(gpio_pin_configure(g0, 2, GPIO_OUTPUT | GPIO_OUTPUT_INIT_HIGH), 0);
    Recorder a{{}, {}, 0xF0}, b{{}, {}, 0x3C};
    ASSERT_EQ(host_spi_attach("arduino_spi", 1, &recorder_ops, &a), 0);
    ASSERT_EQ(host_spi_attach("arduino_spi", 2, &recorder_ops, &b), 0);
    EXPECT_EQ(host_spi_attach("nowhere", -1, &recorder_ops, &a), -OS_ENODEV);

    struct spi_config c1 = {1000000, SPI_WORD_SET(8), 0, {-1, 0, 0}};
    struct spi_config c2 = c1;
    uint8_t out[2] = {0x12, 0x34}, in[2];
    struct spi_buf tb = {out, 2}, rb = {in, 2};
    struct spi_buf_set tx = {&tb, 1}, rx = {&rb, 1};
    // Nobody selected: MISO floats high and nobody hears.
    ASSERT_EQ(spi_transceive(spi, &c1, &tx, &rx), 0);
    EXPECT_EQ(in[0], 0xFF);
    EXPECT_EQ(a.got, "");
    // The test works the chip selects itself, around the transfers, by setting the pins.
    gpio_pin_set(g0, 1, 0);
    ASSERT_EQ(spi_transceive(spi, &c1, &tx, &rx), 0);
    EXPECT_EQ(in[1], 0xF0);
    gpio_pin_set(g0, 2, 0); // both: the low bits win
    // Without a transmit buffer the bus sends zeros, which both targets record.
    ASSERT_EQ(spi_transceive(spi, &c1, nullptr, &rx), 0);
    // Two targets drive the line and a low bit wins, so the answer is the AND of both: 0xF0 & 0x3C
    // = 0x30.
    EXPECT_EQ(in[0], 0x30);
    gpio_pin_set(g0, 1, 1);
    gpio_pin_set(g0, 2, 1);
    // The first transfer is absent because nobody was selected, and the two zeros come from the
    // receive-only one. The explicit length is needed since the text contains zero bytes.
    EXPECT_EQ(a.got, std::string("\x12\x34\x00\x00", 4));
    EXPECT_EQ(b.got, std::string("\x00\x00", 2));
    EXPECT_EQ(a.selects, (std::vector<bool>{true, false}));

    // A record at another address is applied anew, even with the same settings.
    EXPECT_EQ(spi_active_config(spi)->frequency, 1000000u);
    c2.frequency = 8000000;
    struct k_poll_signal sig;
    k_poll_signal_init(&sig);
    ASSERT_EQ(spi_transceive_signal(spi, &c2, &tx, nullptr, &sig), 0);
    unsigned int signaled;
    int result;
    // The signal is checked without waiting, so it must already be raised when the call returns;
    // its result is the transfer's status.
    k_poll_signal_check(&sig, &signaled, &result);
    EXPECT_EQ(signaled, 1u);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(spi_active_config(spi)->frequency, 8000000u);
    c2.operation = SPI_WORD_SET(16);
    EXPECT_EQ(spi_transceive(spi, &c2, &tx, nullptr), -OS_ENOTSUP);
    // Loopback mode answers with what it sends.
    c2.operation = SPI_WORD_SET(8) | SPI_MODE_LOOP;
    ASSERT_EQ(spi_transceive(spi, &c2, &tx, &rx), 0);
    // Both targets are deselected, so without loopback the input would read 0xFF.
    EXPECT_EQ(memcmp(in, out, 2), 0);
}

struct RxLog {
    std::string got;
    // Counts the interrupts separately from the bytes, since one call may drain several.
    int calls = 0;
};

void on_rx(const struct uart_device *dev, void *user) {
    RxLog *log = static_cast<RxLog *>(user);
    log->calls++;
    uart_irq_update(dev);
    uint8_t b;
    // Reads until the FIFO is empty, because bytes may have piled up before the interrupt was
    // enabled.
    while (uart_irq_rx_ready(dev) && uart_fifo_read(dev, &b, 1) == 1) {
        log->got.push_back((char)b);
    }
}

TEST(Uart, LoopbackInterruptsAndOverrun) {
    const struct uart_device *u = uart_device_get("flexcomm4_lpuart4");
    ASSERT_TRUE(uart_device_is_ready(u));
    ASSERT_TRUE(apply("uart_loopback flexcomm4_lpuart4"));
    RxLog log;
    ASSERT_EQ(uart_irq_callback_user_data_set(u, on_rx, &log), 0);
    // Received while interrupts are off: kept, and announced when they go on.
    uart_poll_out(u, 'a');
    uart_poll_out(u, 'b');
    EXPECT_EQ(log.calls, 0);
    uart_irq_rx_enable(u);
    EXPECT_EQ(log.got, "ab");
    uart_poll_out(u, 'c');
    EXPECT_EQ(log.got, "abc");
    // With the interrupt off, on_rx cannot drain the FIFO while the flood arrives.
    uart_irq_rx_disable(u);
    std::vector<uint8_t> flood(300, 'x');
    ASSERT_EQ(host_uart_receive("flexcomm4_lpuart4", flood.data(), flood.size()), 0);
    // Larger than the 300 bytes sent, so only the FIFO can limit the count below.
    uint8_t buf[400];
    EXPECT_EQ(uart_fifo_read(u, buf, sizeof(buf)), 256); // the FIFO's size; the rest was lost
    unsigned char one;
    // The FIFO is empty after the 256 bytes, so the other 44 were dropped and not held back.
    EXPECT_EQ(uart_poll_in(u, &one), -1);
}

TEST(BoardConfig, LinesAndTheirChecks) {
    uint8_t bytes[4];
    // Spaces and commas may separate bytes and digits may be in either case; the result is the
    // number of bytes stored.
    EXPECT_EQ(host_hex_parse("01ab FF,0c", bytes, 4), 4);
    EXPECT_EQ(bytes[1], 0xab);
    EXPECT_EQ(host_hex_parse("01a", bytes, 4), -1);
    // Five bytes do not fit the given capacity of 4, which is an error and not a truncation.
    EXPECT_EQ(host_hex_parse("0102030405", bytes, 4), -1);
    EXPECT_EQ(host_pin_parse("P5_31"), 5 * 32 + 31);
    // A pin name is a capital P, a port from 0 to 5, an underscore and exactly two digits up to
    // 31.
    for (const char *bad : {"P6_00", "P0_32", "P0_1", "p0_01", "P0_011", ""}) {
        EXPECT_EQ(host_pin_parse(bad), -1) << bad;
    }
    EXPECT_TRUE(apply("   # nothing but a comment"));
    EXPECT_TRUE(apply(""));
    // The lines fail for different reasons: a zero size, an address that is no number, an odd
    // count of hex digits, an unknown mode, device or controller, a port out of range, a pin wired
    // to itself, an empty key and an unknown keyword.
    for (const char *bad : {"i2c_regs flexcomm3_lpi2c3 address=0x30 size=0", "i2c_regs flexcomm3_lpi2c3 address=zz",
             "i2c_regs flexcomm3_lpi2c3 address=0x30 init=123", "spi_device arduino_spi mode=loud",
             "uart_loopback nowhere", "button P9_00", "wire P0_01 to=P0_01", "gpio_broken gpio6",
             "i2c_regs flexcomm3_lpi2c3 address=0x31 =x", "kettle"}) {
        EXPECT_FALSE(apply(bad)) << bad;
    }
    // mkstemp writes the final name over the X's, so this must be a writable array.
    char path[] = "/tmp/kelvantir-board-config-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "# two devices\ni2c_regs flexcomm3_lpi2c3 address=0x40 # trailing\n\ni2c_regs flexcomm3_lpi2c3 address=0x41\n";
    ASSERT_EQ(write(fd, text, sizeof(text) - 1), (ssize_t)sizeof(text) - 1);
    close(fd);
    EXPECT_TRUE(host_board_config_load(path));
    unlink(path);
    struct i2c_msg probe = {nullptr, 0, I2C_MSG_WRITE | I2C_MSG_STOP};
    // The device from the last line answers, so loading went past the trailing comment and the
    // empty line.
    EXPECT_EQ(i2c_transfer(i2c_device_get("flexcomm3_lpi2c3"), &probe, 1, 0x41), 0);
    EXPECT_FALSE(host_board_config_load("/nonexistent/board.cfg"));
}

} // namespace
