// supervisor.RunReason: why the current program run started.
#include "shared-bindings/supervisor/__init__.h"
#include "shared-bindings/util/enum.h"
#include "supervisor/shared/reload.h"

// Builds the Python enum for the supervisor's run reason codes. Each constant member pairs a C
// value with a name, and the table makes the members attributes of the type. The lookup at the end
// goes from a C value back to its member, so a new reason needs both a member object and a table
// entry.
static const kl_enum_obj_t run_reason_startup = KL_ENUM_MEMBER(supervisor_run_reason_type, RUN_REASON_STARTUP, OV_QSTR_STARTUP);
static const kl_enum_obj_t run_reason_auto_reload =
    KL_ENUM_MEMBER(supervisor_run_reason_type, RUN_REASON_AUTO_RELOAD, OV_QSTR_AUTO_RELOAD);
static const kl_enum_obj_t run_reason_supervisor_reload =
    KL_ENUM_MEMBER(supervisor_run_reason_type, RUN_REASON_SUPERVISOR_RELOAD, OV_QSTR_SUPERVISOR_RELOAD);
static const kl_enum_obj_t run_reason_repl_reload =
    KL_ENUM_MEMBER(supervisor_run_reason_type, RUN_REASON_REPL_RELOAD, OV_QSTR_REPL_RELOAD);

static const ov_rom_map_elem_t run_reason_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_STARTUP), OV_ROM_PTR(&run_reason_startup)},
    {OV_ROM_QSTR(OV_QSTR_AUTO_RELOAD), OV_ROM_PTR(&run_reason_auto_reload)},
    {OV_ROM_QSTR(OV_QSTR_SUPERVISOR_RELOAD), OV_ROM_PTR(&run_reason_supervisor_reload)},
    {OV_ROM_QSTR(OV_QSTR_REPL_RELOAD), OV_ROM_PTR(&run_reason_repl_reload)},
};
static OV_DEFINE_CONST_DICT(run_reason_locals, run_reason_locals_table);

// The members above already refer to this type; that compiles because the header declares it
// extern.
KL_DEFINE_ENUM_TYPE(supervisor_run_reason_type, OV_QSTR_RunReason, OV_QSTR_supervisor, &run_reason_locals);

ov_obj_t supervisor_run_reason_member(int value) {
    return kl_enum_find(&supervisor_run_reason_type, value);
}
