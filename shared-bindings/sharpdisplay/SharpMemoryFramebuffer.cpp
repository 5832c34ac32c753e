// sharpdisplay.SharpMemoryFramebuffer: argument checks, the record's slot outside the collected
// heap, the read-only buffer view and the framebuffer protocol table.
#include "shared-bindings/sharpdisplay/SharpMemoryFramebuffer.h"

#include <string.h>

#include "py/runtime.h"
#include "shared-module/displayio/display_registry.h"
#include "shared-bindings/microcontroller/Pin.h"

// Lets Python create a memory display framebuffer and lets display code draw into it through a
// protocol table. The constructor checks its arguments first, then claims a display bus slot,
// types it as None while the driver sets it up, and gives it the real type at the end. That type
// carries the ways in: a read-only buffer view for Python, and the protocol functions, which
// answer from the record's fields, with fixed values or by calling the driver. The jdi_display
// flag decides the pixel format reported.
static ov_obj_t framebuffer_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_spi_bus, ARG_chip_select, ARG_width, ARG_height, ARG_baudrate, ARG_jdi_display };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_spi_bus, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_chip_select, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_width, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_height, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_baudrate, OV_ARG_INT, {.u_int = 2000000}},
        {OV_QSTR_jdi_display, OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    const mcu_pin_obj_t *chip_select = validate_obj_is_free_pin(args[ARG_chip_select].u_obj, OV_QSTR_chip_select);
    busio_spi_obj_t *spi = (busio_spi_obj_t *)OV_OBJ_TO_PTR(
        ov_arg_validate_type(args[ARG_spi_bus].u_obj, &busio_spi_type, OV_QSTR_spi_bus));
    // A row's address is one byte; more rows than 255 could not be told apart by the panel.
    int width = (int)ov_arg_validate_int_range(args[ARG_width].u_int, 1, 0x7FFF, OV_QSTR_width);
    int height = (int)ov_arg_validate_int_range(args[ARG_height].u_int, 1, 255, OV_QSTR_height);
    uint32_t baudrate = (uint32_t)ov_arg_validate_int_range(args[ARG_baudrate].u_int, 1, 0x7FFFFFFF, OV_QSTR_baudrate);
    (void)type;
    // Claimed only after the checks, so a bad argument uses up no slot; the record stays in place
    // even when Python drops its last reference.
    sharpdisplay_framebuffer_obj_t *self = &allocate_display_bus_or_raise()->sharpdisplay;
    // If construct raises, this None type is what remains, and the slot counts as free.
    self->base.type = &ov_type_NoneType;
    common_hal_sharpdisplay_framebuffer_construct(self, spi, chip_select, baudrate, width, height,
        args[ARG_jdi_display].u_bool);
    // Typed last: a construction that raised (no memory for the buffer) leaves the slot free.
    self->base.type = &sharpdisplay_framebuffer_type;
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t framebuffer_deinit(ov_obj_t self_in) {
    common_hal_sharpdisplay_framebuffer_deinit((sharpdisplay_framebuffer_obj_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(framebuffer_deinit_obj, framebuffer_deinit);

static ov_int_t framebuffer_get_buffer(ov_obj_t self_in, ov_buffer_info_t *bufinfo, ov_uint_t flags) {
    sharpdisplay_framebuffer_obj_t *self = (sharpdisplay_framebuffer_obj_t *)OV_OBJ_TO_PTR(self_in);
    // The type test turns away a slot that does not currently hold a framebuffer; a non-zero
    // return tells the caller that there is no buffer.
    if ((flags & OV_BUFFER_WRITE) != 0 || self->base.type != &sharpdisplay_framebuffer_type) {
        return 1; // the buffer is read-only to Python; its bytes belong to the display
    }
    common_hal_sharpdisplay_framebuffer_get_bufinfo(self, bufinfo);
    return 0;
}

// ---- the framebuffer protocol ----

static sharpdisplay_framebuffer_obj_t *fb(ov_obj_t self_in) {
    return (sharpdisplay_framebuffer_obj_t *)OV_OBJ_TO_PTR(self_in);
}
static void proto_get_bufinfo(ov_obj_t self_in, ov_buffer_info_t *bufinfo) {
    common_hal_sharpdisplay_framebuffer_get_bufinfo(fb(self_in), bufinfo);
}
static void proto_swapbuffers(ov_obj_t self_in, uint8_t *dirty_row_bitmask) {
    common_hal_sharpdisplay_framebuffer_swapbuffers(fb(self_in), dirty_row_bitmask);
}
static void proto_deinit(ov_obj_t self_in) {
    // This is the same driver call as Python's deinit(), so either side can end the framebuffer.
    common_hal_sharpdisplay_framebuffer_deinit(fb(self_in));
}
static int proto_get_width(ov_obj_t self_in) {
    return fb(self_in)->width;
}
static int proto_get_height(ov_obj_t self_in) {
    return fb(self_in)->height;
}
static int proto_get_color_depth(ov_obj_t self_in) {
    // Bits per pixel: 4 packs two pixels into a byte, 1 packs eight.
    return fb(self_in)->jdi_display ? 4 : 1;
}
static bool proto_get_grayscale(ov_obj_t self_in) {
    return !fb(self_in)->jdi_display;
}
static int proto_get_first_pixel_offset(ov_obj_t self_in) {
    (void)self_in;
    // Must match the buffer layout that the driver uses, since display code places its first pixel
    // by it.
    return 2;
}
// Serves two entries of the table below: the pixels packed in a byte belong to one row, and their
// order within the byte is reversed.
static bool proto_true(ov_obj_t self_in) {
    (void)self_in;
    return true;
}
static int proto_get_row_stride(ov_obj_t self_in) {
    return common_hal_sharpdisplay_framebuffer_get_row_stride(fb(self_in));
}

// C++ wants designated initialisers in declaration order, so a new entry must follow the order of
// framebuffer_p_t. Entries set to nullptr are not provided, so a caller has to test for null
// before using them.
const framebuffer_p_t sharpdisplay_framebuffer_proto = {
    .base = {OV_QSTR_protocol_framebuffer},
    .get_bufinfo = proto_get_bufinfo,
    .swapbuffers = proto_swapbuffers,
    .deinit = proto_deinit,
    .get_width = proto_get_width,
    .get_height = proto_get_height,
    .get_bytes_per_cell = nullptr,
    .get_color_depth = proto_get_color_depth,
    .get_first_pixel_offset = proto_get_first_pixel_offset,
    .get_grayscale = proto_get_grayscale,
    .get_native_frames_per_second = nullptr,
    .get_pixels_in_byte_share_row = proto_true,
    .get_reverse_pixels_in_byte = proto_true,
    .get_reverse_pixels_in_word = nullptr,
    .get_row_stride = proto_get_row_stride,
    .get_brightness = nullptr,
    .set_brightness = nullptr,
};

// There is no __del__ entry: the slot lies outside the collected heap, so collection does not end
// the framebuffer and deinit must be called.
static const ov_rom_map_elem_t framebuffer_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&framebuffer_deinit_obj)},
};
static OV_DEFINE_CONST_DICT(framebuffer_locals_dict, framebuffer_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(sharpdisplay_framebuffer_type, OV_QSTR_SharpMemoryFramebuffer, OV_TYPE_FLAG_NONE,
    make_new, framebuffer_make_new,
    buffer, framebuffer_get_buffer,
    protocol, &sharpdisplay_framebuffer_proto,
    locals_dict, &framebuffer_locals_dict);
