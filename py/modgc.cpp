// The `gc` module: collection on request, automatic collection on/off, heap figures.
#include "py/gc.h"
#include "py/obj.h"
#include "py/ovstate.h"

// Lets scripts run the collector, switch automatic collection and read heap figures. The switch is
// one flag in the interpreter state, gc_auto_collect_enabled, which enable and disable write and
// isenabled reads; collect runs without looking at it. The two memory functions each take a fresh
// snapshot through gc_info, so their results describe separate moments.
static ov_obj_t py_gc_collect(void) {
    gc_collect();
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_0(gc_collect_obj, py_gc_collect);

static ov_obj_t gc_disable(void) {
    OV_STATE_MEM(gc_auto_collect_enabled) = 0;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_0(gc_disable_obj, gc_disable);

static ov_obj_t gc_enable(void) {
    OV_STATE_MEM(gc_auto_collect_enabled) = 1;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_0(gc_enable_obj, gc_enable);

static ov_obj_t gc_isenabled(void) {
    // The comparison turns the stored flag into a strict true or false.
    return ov_obj_new_bool(OV_STATE_MEM(gc_auto_collect_enabled) != 0);
}
static OV_DEFINE_CONST_FUN_OBJ_0(gc_isenabled_obj, gc_isenabled);

// Free blocks plus what the outer heap could still add as a new area.
static ov_obj_t gc_mem_free(void) {
    gc_info_t info;
    gc_info(&info);
    // Since max_new_split is included, the figure can exceed what the present heap areas hold.
    return ov_obj_new_int_from_uint(info.free + info.max_new_split);
}
static OV_DEFINE_CONST_FUN_OBJ_0(gc_mem_free_obj, gc_mem_free);

static ov_obj_t gc_mem_alloc(void) {
    gc_info_t info;
    gc_info(&info);
    // Counts used memory alone, without the possible growth that gc_mem_free adds.
    return ov_obj_new_int_from_uint(info.used);
}
static OV_DEFINE_CONST_FUN_OBJ_0(gc_mem_alloc_obj, gc_mem_alloc);

static const ov_rom_map_elem_t gc_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_gc)},
    {OV_ROM_QSTR(OV_QSTR_collect), OV_ROM_PTR(&gc_collect_obj)},
    {OV_ROM_QSTR(OV_QSTR_disable), OV_ROM_PTR(&gc_disable_obj)},
    {OV_ROM_QSTR(OV_QSTR_enable), OV_ROM_PTR(&gc_enable_obj)},
    {OV_ROM_QSTR(OV_QSTR_isenabled), OV_ROM_PTR(&gc_isenabled_obj)},
    {OV_ROM_QSTR(OV_QSTR_mem_free), OV_ROM_PTR(&gc_mem_free_obj)},
    {OV_ROM_QSTR(OV_QSTR_mem_alloc), OV_ROM_PTR(&gc_mem_alloc_obj)},
};
static OV_DEFINE_CONST_DICT(gc_module_globals, gc_module_globals_table);

const ov_obj_module_t ov_module_gc = {{&ov_type_module}, (ov_obj_dict_t *)&gc_module_globals};
