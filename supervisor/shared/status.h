// Status indication between runs: the status LED and the status bar.
#pragma once

#include <stdint.h>

// ---- Status LED: the single-colour LED on P0_10, lit when the pin is driven low ----
void init_rxtx_leds(void);
void toggle_rx_led(void);
void toggle_tx_led(void);
// Claims the pin and shows the remembered colour again, even if it was shown before.
void status_led_init(void);
// Releases the pin; the colour is remembered for the next init.
void status_led_deinit(void);
// Shows `rgb` (0xRRGGBB) scaled by the brightness; the same colour again does nothing.
void new_status_color(uint32_t rgb);
void set_status_brightness(uint8_t level);
uint8_t get_status_brightness(void);
// Each channel c of 0xRRGGBB becomes c * brightness / 255.
uint32_t color_brightness(uint32_t color, uint8_t brightness);
// What the simulated pin shows: claimed, and lit. Every change is written to the kernel log as
// "status led: on" or "status led: off" so that tests of the whole board can follow it.
bool status_led_claimed(void);
bool status_led_lit(void);

// ---- Status bar: a one-line text sent as the terminal title ----
void supervisor_status_bar_init(void);
void supervisor_status_bar_update(void);
void supervisor_status_bar_suspend(void);
void supervisor_status_bar_resume(void);
void supervisor_status_bar_request_update(bool force_dirty);
// Writes the empty title (unless suspended).
void supervisor_status_bar_clear(void);
// The flags of supervisor.status_bar: show the bar on the console, on the display terminal.
bool supervisor_status_bar_get_console(void);
void supervisor_status_bar_set_console(bool enabled);
bool supervisor_status_bar_get_display(void);
void supervisor_status_bar_set_display(bool enabled);
