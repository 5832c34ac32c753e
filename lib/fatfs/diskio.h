// Disk callbacks the FAT library calls; the firmware (or a test) supplies them for its own disk handles.
#pragma once

#include "lib/fatfs/ff.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef BYTE DSTATUS;
#define STA_NOINIT 0x01
#define STA_NODISK 0x02
#define STA_PROTECT 0x04

typedef enum {
    RES_OK = 0,
    RES_ERROR,
    RES_WRPRT,
    RES_NOTRDY,
    RES_PARERR,
} DRESULT;

// disk_ioctl commands.
#define CTRL_SYNC 0         // flush the device's own caches
#define GET_SECTOR_COUNT 1  // LBA_t
#define GET_SECTOR_SIZE 2   // WORD; only 512 is accepted
#define GET_BLOCK_SIZE 3    // DWORD erase block in sectors
#define CTRL_TRIM 4
#define IOCTL_INIT 5        // initialise the device; DSTATUS result in *buff
#define IOCTL_STATUS 6      // DSTATUS in *buff

// Status right now: checked before every write, since write protection changes at run time.
DSTATUS disk_status(void *drv);
DRESULT disk_read(void *drv, BYTE *buff, LBA_t sector, UINT count);
DRESULT disk_write(void *drv, const BYTE *buff, LBA_t sector, UINT count);
DRESULT disk_ioctl(void *drv, BYTE cmd, void *buff);
// Packed FAT date and time for new and modified entries: year-1980 << 25 | month << 21 | day << 16 |
// hour << 11 | minute << 5 | second / 2.
DWORD get_fattime(void);
// Serial number for a volume made by f_mkfs.
DWORD make_volid(void);

#ifdef __cplusplus
}
#endif
