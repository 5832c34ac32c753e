// The run cycle's face towards the rest of the supervisor and towards Python's supervisor
// module: run state, the next-code request and the status text.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "supervisor/shared/exec_result.h"

// The whole life of the firmware; does not return.
int kelvantir_main(void);
bool vm_is_running(void);

enum {
    SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_SUCCESS = 1,
    SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_ERROR = 2,
    SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_SUCCESS = 4,
    SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_ERROR = 8,
    SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_RELOAD = 16,
    SUPERVISOR_NEXT_CODE_OPT_NEWLY_SET = 32,
};

// One outer-heap block: the record, then `filename` and `working_directory` with their NULs.
typedef struct {
    uint8_t options;
    const char *working_directory; // null when not given
    const char *filename;          // empty: the request carries only options
} supervisor_next_code_info_t;

extern supervisor_next_code_info_t *next_code_configuration;

// Replaces the request (frees any earlier one). With no options and an empty file name it
// only clears. False when the block cannot be had.
bool supervisor_set_next_code(const char *filename, const char *working_directory, uint8_t options);

// Text of the traceback of the last failed boot-script or program run, null when none.
const char *supervisor_get_previous_traceback(void);
// The status-bar text: the running file, "REPL", "<line>@<file> <type>" after an error, "Done".
void supervisor_execution_status(char *buf, size_t capacity);

// The version banner set at build time.
extern const char supervisor_version_banner[];
extern const char supervisor_version_text[];
