// The disk callbacks of the FAT library: the drive handle is the VfsFat object, whose block
// device does the work. Also the library's clock and the serial number of new volumes.
#include <string.h>

#include "extmod/vfs_fat.h"
#include "lib/fatfs/diskio.h"
#include "py/runtime.h"

#define DISK_EROFS (30)

bool common_hal_os_urandom(uint8_t *buffer, uint32_t length);
void common_hal_mcu_processor_get_uid(uint8_t raw_id[]);

static fs_user_mount_t *disk_get_device(void *drv) {
    return (fs_user_mount_t *)drv;
}

DRESULT disk_read(void *drv, BYTE *buff, LBA_t sector, UINT count) {
    fs_user_mount_t *vfs = disk_get_device(drv);
    if (vfs == NULL) {
        return RES_PARERR;
    }
    int ret = ov_vfs_blockdev_read(&vfs->blockdev, sector, count, buff);
    return ret == 0 ? RES_OK : RES_ERROR;
}

DRESULT disk_write(void *drv, const BYTE *buff, LBA_t sector, UINT count) {
    fs_user_mount_t *vfs = disk_get_device(drv);
    if (vfs == NULL) {
        return RES_PARERR;
    }
    int ret = ov_vfs_blockdev_write(&vfs->blockdev, sector, count, buff);
    if (ret == -DISK_EROFS) {
        return RES_WRPRT;
    }
    return ret == 0 ? RES_OK : RES_ERROR;
}

static DSTATUS disk_init_status(fs_user_mount_t *vfs) {
    ov_obj_t ret = ov_vfs_blockdev_ioctl(&vfs->blockdev, OV_BLOCKDEV_IOCTL_INIT, 0);
    if (ret != OV_OBJ_NULL && ret != ov_const_none && ov_obj_get_int(ret) != 0) {
        return STA_NOINIT;
    }
    // Write protection is what makes FatFs refuse Python's writes while the USB host owns
    // the drive.
    return ov_vfs_fat_python_writable(vfs) ? 0 : STA_PROTECT;
}

DSTATUS disk_status(void *drv) {
    fs_user_mount_t *vfs = disk_get_device(drv);
    if (vfs == NULL) {
        return STA_NOINIT;
    }
    return disk_init_status(vfs);
}

DRESULT disk_ioctl(void *drv, BYTE cmd, void *buff) {
    fs_user_mount_t *vfs = disk_get_device(drv);
    if (vfs == NULL) {
        return RES_PARERR;
    }
    switch (cmd) {
        case CTRL_SYNC: {
            // As for initialise: anything but None or 0 is a failure, which f_sync passes on
            // rather than reporting the data as safe.
            ov_obj_t ret = ov_vfs_blockdev_ioctl(&vfs->blockdev, OV_BLOCKDEV_IOCTL_SYNC, 0);
            bool ok = ret == OV_OBJ_NULL || ret == ov_const_none || ret == OV_OBJ_NEW_SMALL_INT(0);
            return ok ? RES_OK : RES_ERROR;
        }
        case GET_SECTOR_COUNT: {
            ov_obj_t ret = ov_vfs_blockdev_ioctl(&vfs->blockdev, OV_BLOCKDEV_IOCTL_BLOCK_COUNT, 0);
            if (ret == OV_OBJ_NULL || ret == ov_const_none) {
                return RES_ERROR;
            }
            *(LBA_t *)buff = (LBA_t)ov_obj_get_int(ret);
            return RES_OK;
        }
        case GET_SECTOR_SIZE: {
            ov_obj_t ret = ov_vfs_blockdev_ioctl(&vfs->blockdev, OV_BLOCKDEV_IOCTL_BLOCK_SIZE, 0);
            WORD size = (ret == OV_OBJ_NULL || ret == ov_const_none) ? 512 : (WORD)ov_obj_get_int(ret);
            *(WORD *)buff = size;
            vfs->blockdev.block_size = size;
            return RES_OK;
        }
        case GET_BLOCK_SIZE:
            *(DWORD *)buff = 1;
            return RES_OK;
        case IOCTL_INIT:
        case IOCTL_STATUS:
            *(DSTATUS *)buff = disk_init_status(vfs);
            return RES_OK;
        default:
            return RES_PARERR;
    }
}

// The board has no clock: every timestamp is 2016-09-01 16:43:34.
DWORD get_fattime(void) {
    return 1226933617u;
}

DWORD make_volid(void) {
    DWORD id;
    if (!common_hal_os_urandom((uint8_t *)&id, sizeof(id))) {
        uint8_t uid[32];  // the board's unique id length
        common_hal_mcu_processor_get_uid(uid);
        memcpy(&id, uid, sizeof(id));
    }
    return id;
}
