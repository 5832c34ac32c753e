// The safe-mode reason, the request kept across a reset in the port's saved word, the start-up
// window in which the user may ask for safe mode, and the explanation printed for the user.
#include "supervisor/shared/safe_mode.h"

#include "platform/kernel.h"
#include "supervisor/port.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/settings.h"
#include "supervisor/shared/status.h"
#include "supervisor/shared/tick.h"

#define SAFE_MODE_DATA_GUARD 0xad0000afu
#define SAFE_MODE_DATA_GUARD_MASK 0xff0000ffu

#define SAFE_MODE_DEFAULT_WINDOW_MS 1000u
#define OV_ISSUE_TRACKER "https://kelvantir.dev/issues"

static safe_mode_t _safe_mode;

safe_mode_t get_safe_mode(void) {
    return _safe_mode;
}

void set_safe_mode(safe_mode_t reason) {
    _safe_mode = reason;
}

static uint32_t request_word(safe_mode_t reason) {
    return SAFE_MODE_DATA_GUARD | ((uint32_t)(reason & 0xff) << 8);
}

void safe_mode_on_next_reset(safe_mode_t reason) {
    port_set_saved_word(request_word(reason));
}

void reset_into_safe_mode(safe_mode_t reason) {
    // A second fatal condition while in safe mode would reset into the same fault for ever:
    // stop here instead and leave a trace in the kernel log.
    if (_safe_mode > SAFE_MODE_BROWNOUT && reason > SAFE_MODE_BROWNOUT) {
        printk("Already in safe mode\n");
        printk("Reason: %d\n", (int)reason);
        printk("Current safe mode: %d\n", (int)_safe_mode);
        for (;;) {
            arch_cpu_idle();
        }
    }
    safe_mode_on_next_reset(reason);
    reset_cpu();
}

uint32_t safe_mode_window_ms(float seconds) {
    // NaN fails both comparisons and so gets the default too. The upper bound keeps the
    // product inside 32 bits: 4294967.295 s is the longest window that can be counted.
    double ms = (double)seconds * 1000.0;
    if (ms >= 0.0 && ms <= 4294967295.0) {
        return (uint32_t)ms;
    }
    return SAFE_MODE_DEFAULT_WINDOW_MS;
}

safe_mode_t wait_for_safe_mode_reset(void) {
    uint32_t word = port_get_saved_word();
    safe_mode_t reason = (safe_mode_t)((word >> 8) & 0xff);
    if ((word & SAFE_MODE_DATA_GUARD_MASK) == SAFE_MODE_DATA_GUARD && reason != SAFE_MODE_NONE) {
        // Taken once: the next reset is a normal one.
        port_set_saved_word(word & ~0xff00u);
        _safe_mode = reason;
        return reason;
    }
    _safe_mode = SAFE_MODE_NONE;
    if (port_reset_skips_safe_mode_window()) {
        return SAFE_MODE_NONE;
    }
    // A reset from here until the window closes starts the board in safe mode.
    safe_mode_on_next_reset(SAFE_MODE_USER);

    status_led_init();
    float delay = 1.0f;
    settings_get_float("KELVANTIR_SAFE_MODE_DELAY", &delay);
    uint64_t window = safe_mode_window_ms(delay);
    uint64_t start = supervisor_ticks_ms64();
    uint64_t elapsed = 0;
    bool pressed = false;
    while (elapsed < window) {
        new_status_color(elapsed % 250 < 125 ? 0x303000 : 0);
        if (port_boot_button_pressed()) {
            pressed = true;
            break;
        }
        // Short naps keep the blink exact to a few milliseconds without spinning.
        k_sleep(K_MSEC(5));
        elapsed = supervisor_ticks_ms64() - start;
    }
    new_status_color(0);
    status_led_deinit();

    if (pressed) {
        // The request stays, so the next reset also starts in safe mode once.
        return SAFE_MODE_USER;
    }
    port_set_saved_word(word);
    return SAFE_MODE_NONE;
}

// ---- Explanation ----------------------------------------------------------------------------

static const char crash_text[] = "Kelvantir core code crashed hard. Whoops!\r\n";
static const char unknown_reason[] = "Unknown reason.";

// Reasons 2 to 12 follow the crash text.
static const char *const crash_messages[11] = {
    "Failed to write internal flash.",
    "Heap allocation when VM not running.",
    "Hard fault: memory access or instruction error.",
    "Interrupt error.",
    unknown_reason,
    "NLR jump failed. Likely memory corruption.",
    unknown_reason,
    "Unable to allocate to the heap.",
    unknown_reason,
    unknown_reason,
    "Third-party firmware fatal error.",
};

// Reasons that are the user's or the hardware's doing, with no crash text.
static const char *plain_message(safe_mode_t reason) {
    switch (reason) {
        case SAFE_MODE_BROWNOUT: return "Power dipped. Make sure you are providing enough power.";
        case SAFE_MODE_NO_KELVANTIR: return "KELVANTIR drive could not be found or created.";
        case SAFE_MODE_PROGRAMMATIC: return "The `microcontroller` module was used to boot into safe mode.";
        case SAFE_MODE_STACK_OVERFLOW: return "Stack overflow. Increase stack size.";
        case SAFE_MODE_USB_BOOT_DEVICE_NOT_INTERFACE_ZERO: return "Boot device must be first (interface #0).";
        case SAFE_MODE_USB_TOO_MANY_ENDPOINTS: return "USB devices need more endpoints than are available.";
        case SAFE_MODE_USB_TOO_MANY_INTERFACE_NAMES: return "USB devices specify too many interface names.";
        case SAFE_MODE_USER: return "You pressed the reset button during boot.";
        case SAFE_MODE_WATCHDOG: return "Internal watchdog timer expired.";
        default: return nullptr;
    }
}

void print_safe_mode_message(safe_mode_t reason) {
    if (reason == SAFE_MODE_NONE) {
        return;
    }
    serial_write("\r\nYou are in safe mode because:\r\n");
    const char *plain = plain_message(reason);
    if (plain) {
        serial_write(plain);
    } else {
        serial_write(crash_text);
        unsigned r = (unsigned)reason;
        serial_write(r >= 2 && r <= 12 ? crash_messages[r - 2] : unknown_reason);
        serial_write("\r\nPlease file an issue with your program at " OV_ISSUE_TRACKER ".");
    }
    serial_write("\r\nPress reset to exit safe mode.\r\n");
}
