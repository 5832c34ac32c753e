// terminalio.Terminal(scroll_area, font, *, status_bar=None): a write-only text stream shown
// in tile grids.
#include "py/runtime.h"
#include "py/stream.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-bindings/fontio/BuiltinFont.h"
#include "shared-bindings/lvfontio/OnDiskFont.h"
#include "shared-bindings/terminalio/Terminal.h"

#ifndef OV_STREAM_POLL_WR
// Fallback for builds whose stream header does not define the poll flag; terminal_ioctl tests and
// returns this bit.
#define OV_STREAM_POLL_WR (0x0004)
#endif

// Connects a text stream object in Python to the native terminal that draws into tile grids. The
// constructor checks the grids, the font and the area before it allocates anything, then hands
// them to the native construct call. Afterwards, text written through the stream protocol reaches
// terminal_write, and polling reaches terminal_ioctl; both forward to the native object. The
// cursor position can be read but not set.
static ov_obj_t terminal_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_scroll_area, ARG_font, ARG_status_bar };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_scroll_area, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_font, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_status_bar, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = ov_const_none}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_tilegrid_t *scroll_area = (displayio_tilegrid_t *)OV_OBJ_TO_PTR(
        ov_arg_validate_type(args[ARG_scroll_area].u_obj, &displayio_tilegrid_type, OV_QSTR_scroll_area));
    // Null stands for "no status bar" in the native call, so None from Python is translated here
    // and any other value must be a TileGrid.
    displayio_tilegrid_t *status_bar = nullptr;
    if (args[ARG_status_bar].u_obj != ov_const_none) {
        status_bar = (displayio_tilegrid_t *)OV_OBJ_TO_PTR(
            ov_arg_validate_type(args[ARG_status_bar].u_obj, &displayio_tilegrid_type, OV_QSTR_status_bar));
    }
    ov_obj_t font = args[ARG_font].u_obj;
    // Two font types are supported, and the native code receives the font as a generic object, so
    // this is where other types are refused.
    if (!ov_obj_is_type(font, &fontio_builtinfont_type) && !ov_obj_is_type(font, &lvfontio_ondiskfont_type)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("unsupported %q type"), OV_QSTR_font);
    }
    // The terminal needs at least two tiles in total: 1 x 1 is refused, 2 x 1 is accepted. The
    // cast makes the product use the wide integer type.
    ov_arg_validate_int_min((ov_int_t)scroll_area->width_in_tiles * scroll_area->height_in_tiles, 2,
        OV_QSTR_scroll_area_area);
    terminalio_terminal_obj_t *self = ov_obj_malloc(terminalio_terminal_obj_t, type);
    common_hal_terminalio_terminal_construct(self, scroll_area, font, status_bar);
    return OV_OBJ_FROM_PTR(self);
}

static ov_uint_t terminal_write(ov_obj_t self_in, const void *buf, ov_uint_t size, int *errcode) {
    (void)errcode;
    terminalio_terminal_obj_t *self = (terminalio_terminal_obj_t *)OV_OBJ_TO_PTR(self_in);
    // The result can be smaller than size when an escape sequence is cut off at the end of the
    // data; the stream layer then sees a short write.
    return common_hal_terminalio_terminal_write(self, (const uint8_t *)buf, size);
}

static ov_uint_t terminal_ioctl(ov_obj_t self_in, ov_uint_t request, uintptr_t arg, int *errcode) {
    terminalio_terminal_obj_t *self = (terminalio_terminal_obj_t *)OV_OBJ_TO_PTR(self_in);
    if (request == OV_STREAM_POLL) {
        // Reports only writability, and only if the caller asked for it. A request for other
        // events alone returns 0.
        return (arg & OV_STREAM_POLL_WR) && common_hal_terminalio_terminal_ready_to_tx(self) ? OV_STREAM_POLL_WR : 0;
    }
    *errcode = OV_EINVAL;
    // Every request other than polling ends here, with the reason in errcode.
    return OV_STREAM_ERROR;
}

static ov_obj_t terminal_get_cursor_x(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(
        common_hal_terminalio_terminal_get_cursor_x((terminalio_terminal_obj_t *)OV_OBJ_TO_PTR(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(terminal_get_cursor_x_obj, terminal_get_cursor_x);
static OV_PROPERTY_GETTER(terminal_cursor_x_obj, (ov_rom_obj_t)&terminal_get_cursor_x_obj);

static ov_obj_t terminal_get_cursor_y(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(
        common_hal_terminalio_terminal_get_cursor_y((terminalio_terminal_obj_t *)OV_OBJ_TO_PTR(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(terminal_get_cursor_y_obj, terminal_get_cursor_y);
static OV_PROPERTY_GETTER(terminal_cursor_y_obj, (ov_rom_obj_t)&terminal_get_cursor_y_obj);

// write is the generic stream method, which arrives at terminal_write through the protocol slot.
static const ov_rom_map_elem_t terminal_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_write), OV_ROM_PTR(&ov_stream_write_obj)},
    {OV_ROM_QSTR(OV_QSTR_cursor_x), OV_ROM_PTR(&terminal_cursor_x_obj)},
    {OV_ROM_QSTR(OV_QSTR_cursor_y), OV_ROM_PTR(&terminal_cursor_y_obj)},
};
static OV_DEFINE_CONST_DICT(terminal_locals_dict, terminal_locals_dict_table);

// With read left null the stream is write-only, and is_text makes it take strings.
static const ov_stream_p_t terminal_stream_p = {
    .name = OV_PROTOCOL_STREAM,
    .read = nullptr,
    .write = terminal_write,
    .ioctl = terminal_ioctl,
    .is_text = true,
    .pyserial_readinto_compatibility = false,
    .pyserial_read_compatibility = false,
    .pyserial_dont_return_none_compatibility = false,
};

// The special accessors flag is needed for cursor_x and cursor_y to act as properties instead of
// being returned as raw property objects.
OV_DEFINE_CONST_OBJ_TYPE(terminalio_terminal_type, OV_QSTR_Terminal, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, terminal_make_new,
    protocol, &terminal_stream_p,
    locals_dict, &terminal_locals_dict);
