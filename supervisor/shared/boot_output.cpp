// Capture of the boot script's console output for boot_out.txt. The file never exceeds 512
// bytes: past 486 captured bytes the text is cut and "[truncated due to length]\n" follows.
#include "supervisor/shared/boot_output.h"

#include <string.h>

static char *boot_output;
static size_t boot_output_len;

// Room left for the captured text so that the marker and its line feed still fit.
static constexpr size_t CAPTURE_LIMIT = BOOT_OUTPUT_FILE_LIMIT - (sizeof(BOOT_OUTPUT_TRUNCATED) - 1) - 1;

void boot_output_start(char *buf) {
    boot_output = buf;
    boot_output_len = 0;
}

void boot_output_stop(void) {
    boot_output = nullptr;
}

bool boot_output_active(void) {
    return boot_output != nullptr;
}

size_t boot_output_length(void) {
    return boot_output_len;
}

void boot_output_capture(const char *text, size_t length) {
    if (!boot_output) {
        return;
    }
    if (boot_output_len + length <= CAPTURE_LIMIT) {
        memcpy(boot_output + boot_output_len, text, length);
        boot_output_len += length;
        return;
    }
    size_t room = CAPTURE_LIMIT - boot_output_len;
    memcpy(boot_output + boot_output_len, text, room);
    boot_output_len += room;
    memcpy(boot_output + boot_output_len, BOOT_OUTPUT_TRUNCATED "\n", sizeof(BOOT_OUTPUT_TRUNCATED));
    boot_output_len += sizeof(BOOT_OUTPUT_TRUNCATED);
    boot_output = nullptr;
}
