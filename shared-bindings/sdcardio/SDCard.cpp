// sdcardio.SDCard: argument checking for the card's constructor and its block-device methods,
// and the native entry points that VfsFat uses instead of the Python methods.
#include "shared-bindings/sdcardio/SDCard.h"

#include "py/runtime.h"

// Offers one SD card driver to two kinds of caller. Python calls go through native(), which
// refuses a released card, have their buffers measured in whole 512-byte blocks, and get failures
// raised as OSError by raise_for(). The filesystem layer calls the functions at the end instead,
// which take C types and report failures as return values. Both end in the same
// common_hal_sdcardio_sdcard calls, so the constructor must have started the card before either is
// used.
#define SD_BLOCK (512)

static ov_obj_t sdcard_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_spi, ARG_cs, ARG_baudrate };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_spi, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_cs, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_baudrate, OV_ARG_INT, {.u_int = 8000000}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // The type check must come first, as the cast alone would treat any object's memory as a bus.
    busio_spi_obj_t *spi = (busio_spi_obj_t *)OV_OBJ_TO_PTR(ov_arg_validate_type(args[ARG_spi].u_obj, &busio_spi_type, OV_QSTR_spi));
    sdcardio_sdcard_obj_t *self = ov_obj_malloc_with_finaliser(sdcardio_sdcard_obj_t, type);
    self->bus = NULL; // until the card has started, the finaliser has nothing to do
    common_hal_sdcardio_sdcard_construct(self, spi, args[ARG_cs].u_obj, (int)args[ARG_baudrate].u_int);
    return OV_OBJ_FROM_PTR(self);
}

static sdcardio_sdcard_obj_t *native(ov_obj_t self_in) {
    sdcardio_sdcard_obj_t *self = (sdcardio_sdcard_obj_t *)OV_OBJ_TO_PTR(self_in);
    common_hal_sdcardio_sdcard_check_for_deinit(self);
    return self;
}

static void raise_for(int result) {
    // The driver returns 0 or a negative errno, while OSError takes it positive: -116 becomes
    // OSError(116).
    if (result < 0) {
        ov_raise_OSError(-result);
    }
}

static ov_obj_t sdcard_count(ov_obj_t self_in) {
    // Built as unsigned, because a count from 2^31 upwards would turn negative as a signed 32-bit
    // value.
    return ov_obj_new_int_from_uint(common_hal_sdcardio_sdcard_get_blockcount(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(sdcard_count_obj, sdcard_count);

static ov_obj_t sdcard_deinit(ov_obj_t self_in) {
    // There is no native() here because the finaliser also lands here, including for an object
    // whose construction raised.
    common_hal_sdcardio_sdcard_deinit((sdcardio_sdcard_obj_t *)OV_OBJ_TO_PTR(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(sdcard_deinit_obj, sdcard_deinit);

// The blocks of a buffer that must hold a whole number of them.
static uint32_t whole_blocks(ov_obj_t buf_in, ov_buffer_info_t *bufinfo, int access) {
    ov_get_buffer_raise(buf_in, bufinfo, access);
    // 1536 bytes give 3 blocks, 1000 raise, and an empty buffer passes with a count of 0.
    if (bufinfo->len % SD_BLOCK != 0) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("Buffer must be a multiple of %d bytes"), SD_BLOCK);
    }
    return (uint32_t)(bufinfo->len / SD_BLOCK);
}

static ov_obj_t sdcard_readblocks(ov_obj_t self_in, ov_obj_t start_block_in, ov_obj_t buf_in) {
    sdcardio_sdcard_obj_t *self = native(self_in);
    uint32_t start_block = (uint32_t)ov_obj_get_int(start_block_in);
    ov_buffer_info_t bufinfo;
    // Reading the card writes into the buffer, so it must be writable; a 1024-byte buffer at block
    // 10 takes blocks 10 and 11.
    uint32_t n = whole_blocks(buf_in, &bufinfo, OV_BUFFER_WRITE);
    raise_for(common_hal_sdcardio_sdcard_readblocks(self, start_block, (uint8_t *)bufinfo.buf, n));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(sdcard_readblocks_obj, sdcard_readblocks);

static ov_obj_t sdcard_writeblocks(ov_obj_t self_in, ov_obj_t start_block_in, ov_obj_t buf_in) {
    sdcardio_sdcard_obj_t *self = native(self_in);
    uint32_t start_block = (uint32_t)ov_obj_get_int(start_block_in);
    ov_buffer_info_t bufinfo;
    // Only read access is asked for, so immutable bytes can be written to the card.
    uint32_t n = whole_blocks(buf_in, &bufinfo, OV_BUFFER_READ);
    raise_for(common_hal_sdcardio_sdcard_writeblocks(self, start_block, (const uint8_t *)bufinfo.buf, n));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(sdcard_writeblocks_obj, sdcard_writeblocks);

static ov_obj_t sdcard_sync(ov_obj_t self_in) {
    raise_for(common_hal_sdcardio_sdcard_sync(native(self_in)));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(sdcard_sync_obj, sdcard_sync);

static const ov_rom_map_elem_t sdcard_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_count), OV_ROM_PTR(&sdcard_count_obj)},
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&sdcard_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR___del__), OV_ROM_PTR(&sdcard_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR_readblocks), OV_ROM_PTR(&sdcard_readblocks_obj)},
    {OV_ROM_QSTR(OV_QSTR_writeblocks), OV_ROM_PTR(&sdcard_writeblocks_obj)},
    {OV_ROM_QSTR(OV_QSTR_sync), OV_ROM_PTR(&sdcard_sync_obj)},
};
static OV_DEFINE_CONST_DICT(sdcard_locals_dict, sdcard_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(sdcardio_SDCard_type, OV_QSTR_SDCard, OV_TYPE_FLAG_NONE,
    make_new, sdcard_make_new,
    locals_dict, &sdcard_locals_dict);

// ---- Native block device ----

bool sdcardio_sdcard_ioctl(ov_obj_t self_in, size_t op, size_t arg, ov_int_t *out) {
    (void)arg;
    sdcardio_sdcard_obj_t *self = (sdcardio_sdcard_obj_t *)OV_OBJ_TO_PTR(self_in);
    *out = 0;
    switch (op) {
        case 2: // deinit
        case 3: // sync
            // Request 2 only syncs and does not release the card, which is left to deinit(). The
            // errno is reduced to success or failure here.
            return common_hal_sdcardio_sdcard_sync(self) == 0;
        case 4: // block count
            *out = (ov_int_t)common_hal_sdcardio_sdcard_get_blockcount(self);
            return true;
        case 5: // block size
            *out = SD_BLOCK;
            return true;
        default:
            return false;
    }
}

ov_int_t sdcardio_sdcard_native_readblocks(ov_obj_t self_in, uint8_t *buf, uint32_t block, uint32_t n) {
    // The filesystem layer puts the buffer before the block number, the driver after it; a
    // negative errno is handed back, not raised.
    return common_hal_sdcardio_sdcard_readblocks((sdcardio_sdcard_obj_t *)OV_OBJ_TO_PTR(self_in), block, buf, n);
}

ov_int_t sdcardio_sdcard_native_writeblocks(ov_obj_t self_in, uint8_t *buf, uint32_t block, uint32_t n) {
    return common_hal_sdcardio_sdcard_writeblocks((sdcardio_sdcard_obj_t *)OV_OBJ_TO_PTR(self_in), block, buf, n);
}

ov_obj_t sdcardio_sdcard_native_ioctl(ov_obj_t self_in, ov_int_t op, ov_int_t arg) {
    ov_int_t out;
    // Only true or false gets here, so a failed sync comes out as -5 even when the driver reported
    // -116.
    if (!sdcardio_sdcard_ioctl(self_in, (size_t)op, (size_t)arg, &out)) {
        // A sync the card could not finish is an I/O error, not "no such request".
        return op == 2 || op == 3 ? OV_OBJ_NEW_SMALL_INT(-5) : ov_const_none;
    }
    // The cast back to unsigned restores a block count that went negative in a 32-bit ov_int_t:
    // 0x80000000 comes out as 2147483648.
    return ov_obj_new_int_from_uint((uint32_t)out);
}
