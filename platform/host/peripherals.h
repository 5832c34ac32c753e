// The simulated board's peripherals: the board configuration file that attaches them at
// start-up, and the hooks by which a peripheral model joins a bus or a pin.
//
// A configuration file has one peripheral per line, `kind bus-or-pin key=value ...`; `#` starts
// a comment. Buses are named as the devicetree names them ("flexcomm2_lpi2c2", "arduino_spi",
// "flexcomm2_lpuart2"), pins as P<controller>_<pin> ("P0_23"). A kind is one line in
// peripheral_kinds.h plus its model's attach function.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define HOST_CONFIG_MAX_ARGS 16

struct host_config_line {
    const char *file;
    int line;
    const char *kind;
    const char *target; // the bus or pin (may be empty)
    int argc;
    const char *keys[HOST_CONFIG_MAX_ARGS];
    const char *values[HOST_CONFIG_MAX_ARGS];
    uint32_t used; // bit i: keys[i] was asked for
};

// Reads and applies a configuration file; on any error prints "kelvantir: FILE:LINE: ..." and
// returns false.
bool host_board_config_load(const char *path);
// Applies one line of text (file and line for messages); false after printing an error.
bool host_board_config_apply(const char *text, const char *file, int line);

// A model's view of its line. Values are null when the key is absent.
const char *host_config_get(struct host_config_line *line, const char *key);
// A number (decimal, 0x hex or 0 octal) or `fallback` when absent; false after an error.
bool host_config_get_int(struct host_config_line *line, const char *key, long fallback, long *out);
// Prints "kelvantir: FILE:LINE: <message>" and returns false, for a model's own checks.
bool host_config_error(const struct host_config_line *line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// "P3_21" gives 3 * 32 + 21; -1 for anything else.
int host_pin_parse(const char *name);
// Hex text ("01ab ff" or "01abff") into bytes; the count, or -1 when malformed or too long.
int host_hex_parse(const char *text, uint8_t *out, size_t capacity);

// ---- GPIO (gpio_host.cpp) ----
// Pins are numbered controller * 32 + pin.
// Drives a pin from outside the board (a button, a wire, a test): 0 or 1, or -1 to let go.
void host_gpio_drive(int pin, int level);
// The level the pin puts on its wire: 0 or 1 when it drives (an output), -1 when it does not.
int host_gpio_driven_level(int pin);
// Calls `fn` whenever the level the pin drives changes (including letting go).
typedef void (*host_gpio_watch_fn)(void *ctx, int pin, int driven_level);
bool host_gpio_watch(int pin, host_gpio_watch_fn fn, void *ctx);
// Makes a controller report itself not ready (a broken controller, for tests).
void host_gpio_set_ready(unsigned controller, bool ready);

// ---- I2C (i2c_host.cpp) ----
// A target on a bus. `start` is called when the target's address is acknowledged for a
// message (`read` tells the direction), then `write` or `read` with the message's bytes, and
// `stop` at the end of the transfer.
struct host_i2c_target_ops {
    void (*start)(void *ctx, bool read);
    void (*write)(void *ctx, const uint8_t *data, size_t len);
    void (*read)(void *ctx, uint8_t *data, size_t len);
    void (*stop)(void *ctx);
};
// 0, -ENODEV for an unknown bus, -EADDRINUSE for a taken address, -ENOMEM when the bus is full.
int host_i2c_attach(const char *bus, uint16_t address, const struct host_i2c_target_ops *ops, void *ctx);

// ---- SPI (spi_host.cpp) ----
// A device on a bus. It takes part in a byte exchange while its chip select pin is low (or
// always, without one). `exchange` gets the byte on MOSI and returns what it drives on MISO;
// `select` (optional) hears the chip select's edges. MISO reads 0xFF when nobody drives it.
struct host_spi_target_ops {
    uint8_t (*exchange)(void *ctx, uint8_t mosi);
    void (*select)(void *ctx, bool selected);
};
// `cs_pin` as for the GPIO hooks, -1 for none. 0, -ENODEV, -ENOMEM.
int host_spi_attach(const char *bus, int cs_pin, const struct host_spi_target_ops *ops, void *ctx);

// ---- UART (uart_host.cpp) ----
// The far end of a UART: `tx` gets every byte the board sends. Bytes for the board go in with
// host_uart_receive, from any thread.
typedef void (*host_uart_tx_fn)(void *ctx, uint8_t byte);
int host_uart_attach(const char *uart, host_uart_tx_fn tx, void *ctx);
int host_uart_receive(const char *uart, const uint8_t *data, size_t len);
