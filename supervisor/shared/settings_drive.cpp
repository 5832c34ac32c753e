// The settings file on a FAT volume: /settings.toml read one byte per read call, so that each
// lookup sees the file exactly as it is now. The drive's code hands its volume over with
// settings_use_drive() once it is mounted (and nullptr when it goes away).
#include "lib/fatfs/ff.h"
#include "supervisor/shared/settings.h"
#include "supervisor/shared/settings_drive.h"

static FATFS *_drive;
// Lookups run on the main thread one at a time, so one file record serves them all.
static FIL _file;

static int drive_read_byte(settings_source_t *self) {
    FIL *fp = (FIL *)self->ctx;
    BYTE b;
    UINT got = 0;
    if (f_read(fp, &b, 1, &got) != FR_OK || got != 1) {
        return -1;
    }
    return b;
}

static void drive_close(settings_source_t *self) {
    f_close((FIL *)self->ctx);
}

static bool drive_open(settings_source_t *src) {
    if (!_drive || f_open(_drive, &_file, "/settings.toml", FA_READ) != FR_OK) {
        return false;
    }
    src->read_byte = drive_read_byte;
    src->close = drive_close;
    src->ctx = &_file;
    return true;
}

void settings_use_drive(FATFS *fs) {
    _drive = fs;
    settings_set_opener(fs ? drive_open : nullptr);
}
