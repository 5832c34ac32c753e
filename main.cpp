// The run cycle: brings the board up once, runs the boot script, then loops for ever between
// the user's program, the wait for a key or a file change, and the interactive prompt. Every
// run of Python code gets a fresh interpreter whose blocks come from the outer heap.
#include <stdio.h>
#include <string.h>

#include "ports/zephyr-kl/board_tables.h"
#include "py/ovhal.h"
#include "supervisor/board.h"
#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/boot_output.h"
#include "supervisor/shared/display_hooks.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/reload.h"
#include "supervisor/shared/run_cycle.h"
#include "supervisor/shared/safe_mode.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/settings_hooks.h"
#include "supervisor/shared/stack.h"
#include "supervisor/shared/status.h"
#include "supervisor/shared/tick.h"
#include "supervisor/shared/usb.h"
#include "supervisor/shared/vm_hooks.h"
#include "supervisor/shared/workflow.h"

// Drives the board from power-up through an endless alternation of program runs and prompts.
// start_ov and cleanup_after_vm bracket each interpreter's life, and the boot script, the user's
// program and the prompt each get their own pair. maybe_run_list leaves its outcome in
// _exec_result, from which run_code_py picks the LED pattern, the wait and the fate of the pending
// next-code request. The traceback text and that request are kept in separate port_malloc blocks,
// so they outlive the interpreter that produced them.
static const char line_clear[] = "\033[2K\033[0G";

// Both blocks belong to the current interpreter: start_ov allocates them and cleanup_after_vm
// frees them once the interpreter is shut down.
static void *_heap;
static void *_pystack;
static volatile bool _vm_is_running;
static const char *_current_executing_filename;
// Keeps the outcome of the last file run after its interpreter has gone; the exception handle is
// zeroed after each cleanup that used it, since the object does not survive.
static pyexec_result_t _exec_result;
static char *prev_traceback_string;
// Null when no request is pending; otherwise one port_malloc block, replaced by
// supervisor_set_next_code and dropped by run_code_py when its options do not keep it.
supervisor_next_code_info_t *next_code_configuration;

// Marks an exception object that must leave the stored traceback alone.
static constexpr uintptr_t KEEP_TRACEBACK = 4;

static const char *const boot_py_filenames[] = {"boot.py", "boot.txt"};
static const char *const supported_filenames[] = {"code.txt", "code.py", "main.py", "main.txt"};
static const char *const double_extension_filenames[] = {"code.txt.py", "code.py.txt", "code.txt.txt", "code.py.py",
    "main.txt.py", "main.py.txt", "main.txt.txt", "main.py.py"};
static const char *const repl_py_filenames[] = {"repl.py"};

#define COUNT_OF(a) (sizeof(a) / sizeof((a)[0]))

bool vm_is_running(void) {
    return _vm_is_running;
}

const char *supervisor_get_previous_traceback(void) {
    return prev_traceback_string;
}

// Codes carrying the exit or reload bit are requests, not failures, although they are nonzero.
static bool result_is_error(int32_t code) {
    return code != 0 && !(code & (EXEC_RESULT_EXIT | EXEC_RESULT_RELOAD));
}

void supervisor_execution_status(char *buf, size_t capacity) {
    if (_current_executing_filename) {
        snprintf(buf, capacity, "%s", _current_executing_filename);
    } else if (result_is_error(_exec_result.return_code) && _exec_result.exception_line > 0 && _exec_result.exception != 0) {
        snprintf(buf, capacity, "%d@%s %s", (int)_exec_result.exception_line, _exec_result.exception_filename,
            supervisor_vm_exception_type_name(_exec_result.exception));
    } else {
        snprintf(buf, capacity, "Done");
    }
}

// ---- Interpreter start and teardown ---------------------------------------------------------

// A configured size below `min_size` is no use to the interpreter (it could not even hold its
// own bookkeeping), so it falls back to the default like a malformed one.
static void *allocate_block(const char *key, size_t default_size, size_t min_size, safe_mode_t safe_mode, size_t *size_out) {
    size_t size = default_size;
    int32_t configured = 0;
    // The comparison is signed so that a negative setting fails it; cast to size_t first, -1 would
    // pass as a huge size. Outside normal mode the setting is not consulted, so a bad value cannot
    // get in the way of recovery.
    if (safe_mode == SAFE_MODE_NONE && supervisor_settings_get_int(key, &configured) && configured >= (int32_t)min_size) {
        size = (size_t)configured;
    }
    void *block = port_malloc(size, false);
    // A configured size the outer heap cannot supply is retried at the default, and size_out
    // reports the size finally used.
    if (!block && size != default_size) {
        size = default_size;
        block = port_malloc(size, false);
    }
    if (!block) {
        reset_into_safe_mode(SAFE_MODE_NO_HEAP);
    }
    *size_out = size;
    return block;
}

static void start_ov(safe_mode_t safe_mode) {
    supervisor_workflow_reset();
    uint32_t *top = port_stack_get_top();
    // Holds back 1024 bytes between the limit told to the interpreter and the one the port
    // reports.
    size_t stack_limit = (size_t)((char *)top - (char *)port_stack_get_limit()) - 1024;
    filesystem_flush();
    supervisor_vm_readline_init();
    size_t pystack_size, heap_size;
    _pystack = allocate_block("KELVANTIR_PYSTACK_SIZE", 2048, 1024, safe_mode, &pystack_size);
    _heap = allocate_block("KELVANTIR_HEAP_START_SIZE", 8192, 4096, safe_mode, &heap_size);
    supervisor_vm_init(top, stack_limit, _pystack, pystack_size, _heap, heap_size);
    supervisor_vm_chdir("/");
    _vm_is_running = true;
}

// Order matters: the exception belongs to the interpreter, so its text is made first; heap mounts
// are released before the interpreter is shut down, and its two blocks are freed only after that.
// An exception of 0 clears the stored traceback.
static void cleanup_after_vm(uintptr_t exception) {
    reset_port_early();
    if (exception != KEEP_TRACEBACK) {
        // The new text is made before the old one is freed: the exception may carry the old
        // text itself (a str from supervisor.get_previous_traceback() stands on its bytes).
        char *text = nullptr;
        if (exception != 0 && !supervisor_vm_is_reload_exception(exception)) {
            // The first call, without a buffer, only measures; the extra byte is for the
            // terminator added below. If the allocation fails, the stored traceback becomes null.
            size_t n = supervisor_vm_format_exception(exception, nullptr, 0);
            text = (char *)port_malloc(n + 1, false);
            if (text) {
                supervisor_vm_format_exception(exception, text, n);
                text[n] = '\0';
            }
        }
        port_free(prev_traceback_string);
        prev_traceback_string = text;
    }
    reset_displays();
    reset_port();
    reset_board();
    filesystem_flush();
    _vm_is_running = false;
    supervisor_vm_unmount_heap_mounts();
    background_callback_reset();
    supervisor_vm_deinit();
    port_free(_heap);
    port_free(_pystack);
    _heap = nullptr;
    _pystack = nullptr;
    reset_all_pins();
    supervisor_workflow_reset();
}

// ---- Running files --------------------------------------------------------------------------

static bool maybe_run_list(const char *const *names, size_t count) {
    // Cleared even when no file is found, so callers then see code 0 rather than the result of an
    // earlier run.
    _exec_result.return_code = 0;
    _exec_result.exception = 0;
    _exec_result.exception_line = 0;
    const char *found = nullptr;
    for (size_t i = 0; i < count && !found; i++) {
        if (supervisor_vm_file_exists(names[i])) {
            found = names[i];
        }
    }
    if (!found) {
        _current_executing_filename = nullptr;
        return false;
    }
    _current_executing_filename = found;
    serial_write(line_clear);
    ov_hal_stdout_tx_str(found);
    ov_hal_stdout_tx_str(" output:\r\n");
    supervisor_status_bar_update();
    supervisor_vm_exec_file(found, &_exec_result);
    _current_executing_filename = nullptr;
    supervisor_status_bar_update();
    return true;
}

// The request's block: the record, then the file name and the working directory with NULs.
bool supervisor_set_next_code(const char *filename, const char *working_directory, uint8_t options) {
    port_free(next_code_configuration);
    next_code_configuration = nullptr;
    if (!filename) {
        filename = "";
    }
    // An empty name with no options just cancels the request. An empty name with options is
    // stored, and they then apply to the default program files.
    if (options == 0 && filename[0] == '\0') {
        return true;
    }
    // Both sizes include the NUL: main.py and /lib add 8 and 5 bytes after the record, in one
    // block that a single port_free releases.
    size_t name_len = strlen(filename) + 1;
    size_t dir_len = working_directory ? strlen(working_directory) + 1 : 0;
    supervisor_next_code_info_t *info =
        (supervisor_next_code_info_t *)port_malloc(sizeof(supervisor_next_code_info_t) + name_len + dir_len, false);
    if (!info) {
        return false;
    }
    char *strings = (char *)(info + 1);
    memcpy(strings, filename, name_len);
    info->filename = strings;
    info->working_directory = nullptr;
    if (working_directory) {
        memcpy(strings + name_len, working_directory, dir_len);
        info->working_directory = strings + name_len;
    }
    // The extra bit keeps a request made during a run from being dropped when that run ends;
    // run_code_py clears it when it takes the request up.
    info->options = options | SUPERVISOR_NEXT_CODE_OPT_NEWLY_SET;
    next_code_configuration = info;
    return true;
}

static void print_code_py_status_message(safe_mode_t safe_mode) {
    if (autoreload_is_enabled()) {
        serial_write("Auto-reload is on. Simply save files over USB to run them or enter REPL to disable.\r\n");
    } else {
        serial_write("Auto-reload is off.\r\n");
    }
    if (safe_mode != SAFE_MODE_NONE) {
        serial_write("Running in safe mode! Not running saved code.\r\n");
    }
}

static void led_set(bool on, uint32_t color) {
    if (on) {
        status_led_init();
        new_status_color(color);
    } else {
        new_status_color(0);
        status_led_deinit();
    }
}

// After a program run: blink the result, and wait for a key, a reload or a settled file change.
// Returns skip_repl; adds to *stickiness what ended the wait.
static bool wait_after_run(safe_mode_t safe_mode, uint32_t color, uint32_t blink_count, uint8_t *stickiness, bool skip_repl) {
    uint32_t pattern_start = supervisor_ticks_ms32();
    const uint32_t single_blink_time = 400;
    // Two blinks take 800 ms, so with the 5000 ms pause the pattern repeats about every 5800 ms.
    uint32_t blink_time = single_blink_time * blink_count;
    uint32_t total_time = blink_time + 5000;
    bool printed_press_any_key = false;
    bool led_active = false;
    uint32_t time_to_epaper_refresh = 1;
    for (;;) {
        background_callback_run_all();
        if (autoreload_ready()) {
            *stickiness |= SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_RELOAD;
            autoreload_reset();
            skip_repl = true;
            break;
        }
        // While a reload is pending, a key does not end the wait and stays unread.
        if (serial_connected() && serial_bytes_available() && !autoreload_pending()) {
            char c = serial_read();
            // 4 is Ctrl-D: it reruns the program without opening the REPL. Any other key is
            // consumed and opens it.
            if (c == 4) {
                supervisor_set_run_reason(RUN_REASON_REPL_RELOAD);
                skip_repl = true;
            } else {
                skip_repl = false;
            }
            break;
        }
        if (!printed_press_any_key && serial_connected() && !autoreload_pending()) {
            serial_write(line_clear);
            print_code_py_status_message(safe_mode);
            print_safe_mode_message(safe_mode);
            serial_write("\r\n");
            serial_write("Press any key to enter the REPL. Use CTRL-D to reload.\r\n");
            printed_press_any_key = true;
        }
        // Written again after every reconnection.
        printed_press_any_key = printed_press_any_key && serial_connected();
        if (time_to_epaper_refresh != 0 && !autoreload_pending()) {
            time_to_epaper_refresh = maybe_refresh_epaperdisplay();
        }
        uint32_t now = supervisor_ticks_ms32();
        // Unsigned subtraction gives the right elapsed time even when the 32-bit counter wraps
        // between the two readings.
        uint32_t tick_diff = now - pattern_start;
        uint32_t time_to_next_change = 0;
        if (tick_diff < blink_time) {
            // The LED is lit for the first 100 ms of each 400: at 450 ms, in_period is 50, so it
            // is on and the next change is 50 ms away.
            uint32_t in_period = tick_diff % single_blink_time;
            if (in_period < 100) {
                if (!led_active) {
                    led_set(true, color);
                    led_active = true;
                }
                time_to_next_change = 100 - in_period;
            } else {
                if (led_active) {
                    led_set(false, 0);
                    led_active = false;
                }
                time_to_next_change = single_blink_time - in_period;
            }
        } else if (tick_diff <= total_time) {
            if (led_active) {
                led_set(false, 0);
                led_active = false;
            }
            time_to_next_change = pattern_start + total_time - now;
        } else {
            // time_to_next_change stays 0 here, so the loop goes round without sleeping and starts
            // the new pattern at once.
            pattern_start = now;
        }
        if (time_to_epaper_refresh != 0 && time_to_epaper_refresh < time_to_next_change) {
            time_to_next_change = time_to_epaper_refresh;
        }
        // 400 ms gives (409600 + 999) / 1000 = 410 ticks; the 64-bit product keeps long waits from
        // overflowing.
        if (time_to_next_change != 0) {
            // Milliseconds to raw ticks of 1/1024 s, rounded up so the wake-up is never early.
            port_interrupt_after_ticks((uint32_t)(((uint64_t)time_to_next_change * 1024 + 999) / 1000));
            port_idle_until_interrupt();
        }
    }
    if (led_active) {
        led_set(false, 0);
    }
    return skip_repl;
}

static bool run_code_py(safe_mode_t safe_mode) {
    bool skip_repl = false;
    bool skip_wait = false;
    // Collects how this run ended as bits, which are matched against the request's options at the
    // end to decide whether the request stays.
    uint8_t next_code_stickiness_situation = SUPERVISOR_NEXT_CODE_OPT_NEWLY_SET;
    uint8_t next_code_options = 0;
    if (safe_mode == SAFE_MODE_NONE) {
        filesystem_flush();
    }
    // A pending reload would soon stop the program again, so the run is skipped and control goes
    // to the wait below.
    if (safe_mode == SAFE_MODE_NONE && !autoreload_pending()) {
        start_ov(SAFE_MODE_NONE);
        usb_setup_with_vm();
        bool found_main = false;
        if (next_code_configuration) {
            next_code_configuration->options &= (uint8_t)~SUPERVISOR_NEXT_CODE_OPT_NEWLY_SET;
            next_code_options = next_code_configuration->options;
            const char *filename = next_code_configuration->filename;
            if (filename[0] != '\0') {
                if (next_code_configuration->working_directory) {
                    supervisor_vm_chdir(next_code_configuration->working_directory);
                }
                const char *one[] = {filename};
                found_main = maybe_run_list(one, 1);
                if (!found_main) {
                    serial_write(filename);
                    serial_write(" not found.\r\n");
                }
            }
        }
        if (!found_main) {
            found_main = maybe_run_list(supported_filenames, COUNT_OF(supported_filenames));
            if (!found_main) {
                found_main = maybe_run_list(double_extension_filenames, COUNT_OF(double_extension_filenames));
                if (found_main) {
                    serial_write("WARNING: Your code filename has two extensions\r\n");
                }
            }
        }
        int32_t code = _exec_result.return_code;
        if ((code & EXEC_RESULT_RELOAD) && supervisor_get_run_reason() == RUN_REASON_AUTO_RELOAD) {
            serial_write("\r\nCode stopped by auto-reload. Reloading soon.\r\n");
        } else {
            serial_write("\r\nCode done running.\r\n");
        }
        _vm_is_running = false;
        cleanup_after_vm(_exec_result.exception);
        // The code stays in _exec_result for the LED choice and the status text, but the exception
        // handle is void once the interpreter is gone, and the status text tests it for 0 before
        // use.
        _exec_result.exception = 0;

        if (code & EXEC_RESULT_RELOAD) {
            next_code_stickiness_situation |= SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_RELOAD;
            // An auto-reload still passes through the wait, which ends when autoreload_ready
            // reports true; other reloads restart the program at once.
            if (supervisor_get_run_reason() != RUN_REASON_AUTO_RELOAD) {
                skip_repl = skip_wait = true;
            }
        } else if (code == 0) {
            next_code_stickiness_situation |= SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_SUCCESS;
            // Code 0 covers a clean finish and the case where no file was found. With the
            // reload-on-success option the program restarts at once, without the prompt.
            skip_repl = skip_wait = (next_code_options & SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_SUCCESS) != 0;
        } else {
            next_code_stickiness_situation |= SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_ERROR;
            skip_repl = skip_wait = (next_code_options & SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_ERROR) != 0;
        }
        // Exit overrides the reload options chosen above: no wait, straight to the prompt.
        if (code & EXEC_RESULT_EXIT) {
            skip_wait = true;
            skip_repl = false;
        }
    }

    uint32_t color;
    uint32_t blink_count;
    // An error takes precedence over safe mode and gives two blinks; safe mode gives three, and
    // otherwise there is one.
    if (result_is_error(_exec_result.return_code)) {
        color = 0x300000;
        blink_count = 2;
    } else if (safe_mode != SAFE_MODE_NONE) {
        color = 0x303000;
        blink_count = 3;
    } else {
        color = 0x003000;
        blink_count = 1;
    }

    if (!skip_wait) {
        skip_repl = wait_after_run(safe_mode, color, blink_count, &next_code_stickiness_situation, skip_repl);
    }

    // A request survives only if it shares a bit with what happened. One made during this run
    // still has its newly-set bit and stays for the next; one with only the sticky-on-success bit
    // is freed after an error.
    if (next_code_configuration && (next_code_configuration->options & next_code_stickiness_situation) == 0) {
        port_free(next_code_configuration);
        next_code_configuration = nullptr;
    }
    return skip_repl;
}

// ---- Boot script ----------------------------------------------------------------------------

static void run_boot_py(safe_mode_t safe_mode) {
    // allocate_block asks for this mode when it cannot get an interpreter block, so no interpreter
    // is started here.
    if (safe_mode == SAFE_MODE_NO_HEAP) {
        return;
    }
    // Decides only whether boot files run; the interpreter is started and cleaned up either way,
    // and the USB defaults are set while it is up.
    bool ok_to_run = filesystem_present() && safe_mode == SAFE_MODE_NONE && filesystem_mounted();
    start_ov(safe_mode);
    usb_set_defaults();
    if (ok_to_run) {
        supervisor_status_bar_suspend();
        // Without this buffer the boot files are still looked for and run, but their output is not
        // saved.
        char *captured = (char *)port_malloc(BOOT_OUTPUT_FILE_LIMIT, false);
        boot_output_start(captured);
        filesystem_set_ignore_write_protection_internal(true);

        char line[160];
        snprintf(line, sizeof(line), "%s\nBoard ID:%s\n", supervisor_version_banner, BOARD_ID);
        ov_hal_stdout_tx_strn_cooked(line, strlen(line));
        uint8_t uid[BOARD_UID_LENGTH];
        common_hal_mcu_processor_get_uid(uid);
        char hex[BOARD_UID_LENGTH * 2 + 8];
        size_t at = (size_t)snprintf(hex, sizeof(hex), "UID:");
        for (size_t i = 0; i < BOARD_UID_LENGTH; i++) {
            at += (size_t)snprintf(hex + at, sizeof(hex) - at, "%02X", uid[i]);
        }
        snprintf(hex + at, sizeof(hex) - at, "\n");
        ov_hal_stdout_tx_strn_cooked(hex, strlen(hex));
        port_boot_info();

        maybe_run_list(boot_py_filenames, COUNT_OF(boot_py_filenames));

        size_t length = boot_output_length();
        boot_output_stop();
        supervisor_status_bar_resume();
        if (captured && !filesystem_boot_out_equals(captured, length)) {
            // Give a host that is still mounting the drive a moment before the write.
            ov_hal_delay_ms(1000);
            filesystem_boot_out_write(captured, length);
            filesystem_flush();
        }
        port_free(captured);
        filesystem_set_ignore_write_protection_internal(false);
    }
    cleanup_after_vm(_exec_result.exception);
    _exec_result.exception = 0;
}

// ---- Start-up and the main loop -------------------------------------------------------------

int kelvantir_main(void) {
    set_safe_mode(port_init());
    reset_all_pins();
    port_heap_init();
    init_rxtx_leds();
    serial_early_init();
    serial_write(line_clear);
    stack_init();
    supervisor_status_bar_init();

    if (!filesystem_init(get_safe_mode() == SAFE_MODE_NONE, false)) {
        set_safe_mode(SAFE_MODE_NO_KELVANTIR);
    }
    if (get_safe_mode() == SAFE_MODE_NONE) {
        set_safe_mode(wait_for_safe_mode_reset());
    }
    reset_port();
    reset_board();
    board_init();
    common_hal_displayio_auto_primary_display();
    serial_write(line_clear);

    supervisor_set_run_reason(RUN_REASON_STARTUP);
    if (get_safe_mode() == SAFE_MODE_NONE) {
        autoreload_enable();
    }
    filesystem_set_internal_concurrent_write_protection(true);
    filesystem_set_internal_writable_by_usb(true);

    run_boot_py(get_safe_mode());
    supervisor_workflow_start();
    supervisor_status_bar_request_update(true);

    // These values imitate a prompt that ended with an exit, so the first pass considers the
    // user's program before any prompt, and simulate_reset suppresses the soft reboot line that
    // later passes print.
    int32_t exit_code = EXEC_RESULT_EXIT;
    bool skip_repl = true;
    bool simulate_reset = true;
    for (;;) {
        if (exit_code & (EXEC_RESULT_EXIT | EXEC_RESULT_RELOAD)) {
            if (!simulate_reset) {
                serial_write("soft reboot\r\n");
            }
            simulate_reset = false;
            // In raw mode the prompt comes back without running the user's program first.
            if (supervisor_vm_repl_mode() == PYEXEC_MODE_RAW_REPL) {
                skip_repl = false;
            } else {
                skip_repl = run_code_py(get_safe_mode());
            }
        }
        // exit_code is left alone, so it still holds an exit or reload bit and the next pass runs
        // the program again.
        if (skip_repl) {
            continue;
        }
        filesystem_flush();
        start_ov(get_safe_mode());
        usb_setup_with_vm();
        autoreload_suspend(AUTORELOAD_SUSPEND_REPL);
        if (get_safe_mode() == SAFE_MODE_NONE) {
            maybe_run_list(repl_py_filenames, COUNT_OF(repl_py_filenames));
        }
        status_led_init();
        new_status_color(0x303030);
        status_led_deinit();
        if (supervisor_vm_repl_mode() == PYEXEC_MODE_RAW_REPL) {
            supervisor_status_bar_suspend();
            exit_code = supervisor_vm_raw_repl();
            supervisor_status_bar_resume();
        } else {
            _current_executing_filename = "REPL";
            supervisor_status_bar_update();
            exit_code = supervisor_vm_friendly_repl();
            _current_executing_filename = nullptr;
            supervisor_status_bar_update();
        }
        // The end of the prompt must not wipe the traceback of the last program run, which stays
        // available through supervisor_get_previous_traceback.
        cleanup_after_vm(KEEP_TRACEBACK);
        new_status_color(0);
        autoreload_resume(AUTORELOAD_SUSPEND_REPL);
        supervisor_set_run_reason(RUN_REASON_REPL_RELOAD);
        // If the prompt returned neither bit, the next pass skips the program and opens a prompt
        // in a fresh interpreter.
        skip_repl = false;
    }
    return 0;
}
