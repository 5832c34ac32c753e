// The supervisor module: the run cycle's face towards programs (run state, reloads, the next
// program to run, the previous traceback, typed settings and the status bar).
#pragma once

#include "py/obj.h"
#include "supervisor/shared/settings.h"

extern const ov_obj_module_t ov_module_supervisor;

// supervisor.RunReason, and its member for a run reason's value.
extern const ov_obj_type_t supervisor_run_reason_type;
ov_obj_t supervisor_run_reason_member(int value);

// The one supervisor.runtime object; its properties read and switch supervisor state.
typedef struct {
    ov_obj_base_t base;
} super_runtime_obj_t;
extern const ov_obj_type_t supervisor_runtime_type;
extern const super_runtime_obj_t common_hal_supervisor_runtime_obj;

// The one supervisor.status_bar object; its flags live with the status bar itself.
typedef struct {
    ov_obj_base_t base;
} supervisor_status_bar_obj_t;
extern const ov_obj_type_t supervisor_status_bar_type;
extern const supervisor_status_bar_obj_t shared_module_supervisor_status_bar_obj;

// Replaces the next-code request; `filename` may be null (options only). Raises MemoryError
// when the request's block cannot be had.
void common_hal_supervisor_set_next_code_file(const char *filename, const char *working_directory, uint8_t options);
// The stored traceback text as a str over the stored bytes, or None.
ov_obj_t common_hal_supervisor_get_previous_traceback(void);
// Milliseconds since start, wrapping at 2**29 so that the value is always a small int.
ov_obj_t common_hal_supervisor_ticks_ms(void);

// A settings value as a Python object: a quoted value is a str; an unquoted one is tried as
// bool, int and float in that order. Allocates on the interpreter heap; prints nothing.
settings_err_t settings_get_obj(const char *key, ov_obj_t *value);
// supervisor.get_setting: `default_val` when there is no file or no such key, ValueError
// "Invalid value" for any other failure.
ov_obj_t common_hal_supervisor_get_setting(const char *key, ov_obj_t default_val);
