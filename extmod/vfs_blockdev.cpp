// The block-device protocol behind VfsFat: readblocks/writeblocks/ioctl (or sync/count) of a
// Python object, or the native functions of a built-in device.
#include <string.h>

#include "extmod/vfs_fat.h"
#include "py/runtime.h"

#define BDEV_EIO (5)
#define BDEV_EINVAL (22)
#define BDEV_EROFS (30)

// The SD card type is driven through its C functions; a build without it has none of these.
extern const ov_obj_type_t sdcardio_SDCard_type __attribute__((weak));
ov_int_t sdcardio_sdcard_native_readblocks(ov_obj_t self, uint8_t *buf, uint32_t block, uint32_t n) __attribute__((weak));
ov_int_t sdcardio_sdcard_native_writeblocks(ov_obj_t self, uint8_t *buf, uint32_t block, uint32_t n) __attribute__((weak));
ov_obj_t sdcardio_sdcard_native_ioctl(ov_obj_t self, ov_int_t op, ov_int_t arg) __attribute__((weak));

// Fills the slots with C function pointers instead of Python methods, so they must not be called
// as methods; BDEV_FLAG_NATIVE tells the other functions which kind they hold. The weak type's
// address is null in a build without the card driver, so it is tested before use.
static bool bind_native(ov_vfs_blockdev_t *self, ov_obj_t bdev) {
    if (&sdcardio_SDCard_type == nullptr || !ov_obj_is_type(bdev, &sdcardio_SDCard_type)) {
        return false;
    }
    self->flags |= BDEV_FLAG_NATIVE | BDEV_FLAG_HAVE_IOCTL;
    self->readblocks[0] = self->readblocks[2] = OV_OBJ_FROM_PTR((void *)sdcardio_sdcard_native_readblocks);
    self->readblocks[1] = bdev;
    // The transfer reads its function from slot 2, while slot 0 has to be non-null for
    // ov_vfs_blockdev_write to take the device as writable.
    self->writeblocks[0] = self->writeblocks[2] = OV_OBJ_FROM_PTR((void *)sdcardio_sdcard_native_writeblocks);
    self->writeblocks[1] = bdev;
    self->u.ioctl[0] = OV_OBJ_FROM_PTR((void *)sdcardio_sdcard_native_ioctl);
    self->u.ioctl[1] = bdev;
    return true;
}

// Flags are only added here, so the caller has to clear them first. readblocks is required and
// writeblocks optional. A device without ioctl must offer count, while its sync may be absent.
void ov_vfs_blockdev_init(ov_vfs_blockdev_t *self, ov_obj_t bdev) {
    if (bind_native(self, bdev)) {
        return;
    }
    ov_load_method(bdev, OV_QSTR_readblocks, self->readblocks);
    ov_load_method_maybe(bdev, OV_QSTR_writeblocks, self->writeblocks);
    ov_load_method_maybe(bdev, OV_QSTR_ioctl, self->u.ioctl);
    if (self->u.ioctl[0] != OV_OBJ_NULL) {
        self->flags |= BDEV_FLAG_HAVE_IOCTL;
    } else {
        ov_load_method_maybe(bdev, OV_QSTR_sync, self->u.old.sync);
        ov_load_method(bdev, OV_QSTR_count, self->u.old.count);
    }
}

// None or True: done; False: EIO; an integer <= 0 is the error itself; a positive one EINVAL.
static int call_result(ov_obj_t ret) {
    if (ret == ov_const_none || ret == ov_const_true) {
        return 0;
    }
    if (ret == ov_const_false) {
        return -BDEV_EIO;
    }
    // A device that returns 5 yields -22, while -5 is passed on as it is.
    ov_int_t i = ov_obj_get_int(ret);
    return i > 0 ? -BDEV_EINVAL : (int)i;
}

static int blockdev_rw(ov_vfs_blockdev_t *self, ov_obj_t *method, size_t block_num, size_t num_blocks,
    uint8_t *buf) {
    if (self->flags & BDEV_FLAG_NATIVE) {
        // The native function's result is returned unconverted, without call_result.
        ov_vfs_native_rw_t f = (ov_vfs_native_rw_t)OV_OBJ_TO_PTR(method[2]);
        return (int)f(method[1], buf, (uint32_t)block_num, (uint32_t)num_blocks);
    }
    // A bytearray over the caller's buffer: the device reads or fills it in place.
    method[2] = ov_obj_new_int_from_ll((long long)block_num);
    // Slots 2 and 3 hold the arguments and are rewritten on each call. Two blocks of 512 bytes
    // make a bytearray of 1024, so the length tells the device how many blocks are wanted.
    method[3] = ov_obj_new_bytearray_by_ref(num_blocks * self->block_size, buf);
    ov_obj_t ret = ov_call_method_n_kw(2, 0, method);
    return call_result(ret);
}

int ov_vfs_blockdev_read(ov_vfs_blockdev_t *self, size_t block_num, size_t num_blocks, uint8_t *buf) {
    return blockdev_rw(self, self->readblocks, block_num, num_blocks, buf);
}

int ov_vfs_blockdev_write(ov_vfs_blockdev_t *self, size_t block_num, size_t num_blocks, const uint8_t *buf) {
    // A device without writeblocks is read-only: the write fails with -30 and nothing is called.
    if (self->writeblocks[0] == OV_OBJ_NULL) {
        return -BDEV_EROFS;
    }
    return blockdev_rw(self, self->writeblocks, block_num, num_blocks, (uint8_t *)buf);
}

// Hands back the device's answer as an object, without call_result, so the caller interprets it.
ov_obj_t ov_vfs_blockdev_ioctl(ov_vfs_blockdev_t *self, uintptr_t cmd, uintptr_t arg) {
    if (self->flags & BDEV_FLAG_HAVE_IOCTL) {
        if (self->flags & BDEV_FLAG_NATIVE) {
            ov_vfs_native_ioctl_t f = (ov_vfs_native_ioctl_t)OV_OBJ_TO_PTR(self->u.ioctl[0]);
            return f(self->u.ioctl[1], (ov_int_t)cmd, (ov_int_t)arg);
        }
        self->u.ioctl[2] = OV_OBJ_NEW_SMALL_INT((ov_int_t)cmd);
        self->u.ioctl[3] = OV_OBJ_NEW_SMALL_INT((ov_int_t)arg);
        return ov_call_method_n_kw(2, 0, self->u.ioctl);
    }
    // Older devices have separate methods. A missing sync counts as done, and a command without a
    // counterpart gives None, so callers must be ready for no answer.
    switch (cmd) {
        case OV_BLOCKDEV_IOCTL_SYNC:
            if (self->u.old.sync[0] != OV_OBJ_NULL) {
                ov_call_method_n_kw(0, 0, self->u.old.sync);
            }
            return ov_const_none;
        case OV_BLOCKDEV_IOCTL_BLOCK_COUNT:
            return ov_call_method_n_kw(0, 0, self->u.old.count);
        default:
            return ov_const_none;
    }
}
