// Capture of the console output of the boot script, kept for boot_out.txt.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define BOOT_OUTPUT_FILE_LIMIT 512
#define BOOT_OUTPUT_TRUNCATED "[truncated due to length]"

// Starts capturing into `buf` (capacity BOOT_OUTPUT_FILE_LIMIT); stops when `buf` is null.
void boot_output_start(char *buf);
void boot_output_stop(void);
// Appends a console write while capturing; past the limit, the text is cut and marked.
void boot_output_capture(const char *text, size_t length);
size_t boot_output_length(void);
bool boot_output_active(void);
