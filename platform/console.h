// The host end of the serial console channel: the bytes a terminal on the host sends to the
// board and the bytes the board sends back. The USB serial stand-in is built on this.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Called in interrupt context for every received byte; returns whether the board took it. A
// byte it has no room for stays with the host end, which offers it again later (the board's
// receive queue is flow-controlled, as USB is). While bytes are held back, a newer byte is
// first offered with `urgent_only`: the board takes it only when it must act on it at once.
typedef bool (*console_rx_cb_t)(uint8_t byte, bool urgent_only, void *user_data);

// Whether a host terminal (or input stream) is attached.
bool console_channel_ready(void);
// Registers the receive callback; bytes that arrive before it is set are kept for it.
void console_channel_set_rx(console_rx_cb_t cb, void *user_data);
// Takes in input that is waiting when no receive context runs (one-file mode); otherwise
// nothing to do.
void console_channel_poll(void);
// Writes all bytes to the host side; returns the count written.
size_t console_channel_write(const uint8_t *data, size_t length);
