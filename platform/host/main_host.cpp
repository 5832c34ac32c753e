// The simulator's process entry: reads the options, brings up the simulated board (flash
// image, console, log) and starts the firmware, or runs one file with `kelvantir run`.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/drive_mirror.h"
#include "platform/host/host.h"
#include "platform/host/peripherals.h"
#include "platform/host/run_file.h"
#include "supervisor/shared/run_cycle.h"
#include "supervisor/shared/serial.h"

static const char usage[] =
    "usage: kelvantir [--flash PATH] [--log PATH] [--drive DIR]   boot the simulated board on this terminal\n"
    "       kelvantir [--board-config FILE] run FILE.py [ARGS...]   run one file in a fresh interpreter\n"
    "       kelvantir --version\n"
    "\n"
    "  --flash PATH  flash image holding the drive (default ./kelvantir-flash.bin)\n"
    "  --log PATH    system log (default: stderr, or ./kelvantir.log when stderr is a terminal)\n"
    "  --serial-pty  the console on a new pseudo-terminal, whose path is printed, for a serial\n"
    "                terminal program or a host tool (instead of this terminal)\n"
    "  --drive DIR   mirror the folder DIR onto the board's USB drive, as a computer would: at start\n"
    "                an empty (or new) DIR gets the drive's files, otherwise DIR's files are written\n"
    "                to the drive; then every change saved in DIR is written to the drive\n"
    "  --usb-host-commands PATH  lines \"write SECTOR HEX\" read from the file or pipe PATH are\n"
    "                sent by the simulated USB host as raw sector writes (for tests)\n"
    "  --board-config FILE  attach the simulated peripherals listed in FILE (one per line:\n"
    "                `kind bus-or-pin key=value ...`, e.g. `i2c_regs flexcomm2_lpi2c2 address=0x50`)\n"
    "On the console, Ctrl-] then q leaves the simulator.\n";

// The console moves to a new pseudo-terminal, as a board's USB serial port appears on a
// computer: its path goes to stdout and the board then talks on the master side.
static bool console_on_new_pty(void) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        perror("kelvantir: pseudo-terminal");
        return false;
    }
    const char *name = ptsname(master);
    // Our own hold on the far end keeps the link up while no terminal program is attached
    // (a closed far end would read as the end of the console), and raw mode there makes the
    // line bytes arrive as typed.
    int hold = name ? open(name, O_RDWR | O_NOCTTY) : -1;
    struct termios t;
    if (hold < 0 || tcgetattr(hold, &t) != 0) {
        perror("kelvantir: pseudo-terminal");
        return false;
    }
    cfmakeraw(&t);
    tcsetattr(hold, TCSANOW, &t);
    printf("%s\n", name);
    fflush(stdout);
    // Writes that nobody reads must not block the board (see host_console_set_far_end).
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    host_console_set_far_end(hold);
    dup2(master, STDIN_FILENO);
    dup2(master, STDOUT_FILENO);
    close(master);
    return true;
}

int main(int argc, char **argv) {
    if (argc >= 4 && strcmp(argv[1], "--board-config") == 0 && strcmp(argv[3], "run") == 0) {
        // The one-file runner with peripherals: the configuration comes first.
        if (!host_board_config_load(argv[2])) {
            return 2;
        }
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    }
    if (argc >= 2 && strcmp(argv[1], "run") == 0) {
        if (argc < 3) {
            fputs(usage, stderr);
            return 2;
        }
        host_console_start(false);
        serial_early_init();
        serial_init();
        return kelvantir_run_file(argc - 2, argv + 2);
    }
    const char *flash_path = "kelvantir-flash.bin";
    const char *log_path = nullptr;
    bool serial_pty = false;
    const char *drive_dir = nullptr;
    const char *usb_commands = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--version") == 0) {
            printf("%s\n", supervisor_version_banner);
            return 0;
        } else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(usage, stdout);
            return 0;
        } else if (strcmp(argv[i], "--flash") == 0 && i + 1 < argc) {
            flash_path = argv[++i];
        } else if (strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
            log_path = argv[++i];
        } else if (strcmp(argv[i], "--drive") == 0 && i + 1 < argc) {
            drive_dir = argv[++i];
        } else if (strcmp(argv[i], "--usb-host-commands") == 0 && i + 1 < argc) {
            usb_commands = argv[++i];
        } else if (strcmp(argv[i], "--board-config") == 0 && i + 1 < argc) {
            if (!host_board_config_load(argv[++i])) {
                return 2;
            }
        } else if (strcmp(argv[i], "--serial-pty") == 0) {
            serial_pty = true;
        } else {
            fprintf(stderr, "kelvantir: unknown option %s\n\n%s", argv[i], usage);
            return 2;
        }
    }
    // The simulator goes when whatever started it goes; nothing is left running behind a test.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    host_set_restart_argv(argc, argv);
    if (!log_path && isatty(STDERR_FILENO)) {
        // Diagnostics never reach the console, and the terminal is the console here.
        log_path = "kelvantir.log";
    }
    host_log_open(log_path);
    int r = host_flash_open(flash_path);
    if (r != 0) {
        printk("flash image %s: %s\n", flash_path, strerror(-r));
    }
    // The computer on the other end of the cable waits for the board's USB drive to appear.
    const char *const own_files[] = {flash_path, log_path, nullptr};
    if ((drive_dir || usb_commands) && !drive_mirror_start(drive_dir, usb_commands, own_files)) {
        fprintf(stderr, "kelvantir: cannot mirror %s onto the drive\n", drive_dir ? drive_dir : usb_commands);
        return 1;
    }
    if (serial_pty && !console_on_new_pty()) {
        return 1;
    }
    host_console_start(true);
    int status = app_main();
    host_shutdown();
    return status;
}
