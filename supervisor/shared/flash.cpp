// The drive's block device over the port's flash layer: the synthesized boot record in block 0,
// flash blocks from block 1 on, and the commit that also stops the flush countdown.
#include <string.h>

#include "supervisor/shared/flash.h"
#include "supervisor/shared/tick.h"

// Set by the first write after a commit; while it is set the supervisor tick counts down to the
// next commit. Volatile: the countdown reads it from timer context.
static volatile bool filesystem_dirty;

bool supervisor_flash_dirty(void) {
    return filesystem_dirty;
}

void supervisor_flash_flush(void) {
    port_internal_flash_flush();
    if (filesystem_dirty) {
        supervisor_disable_tick();
    }
    filesystem_dirty = false;
}

static void put_le32(uint8_t *at, uint32_t value) {
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
    at[2] = (uint8_t)(value >> 16);
    at[3] = (uint8_t)(value >> 24);
}

void flash_make_boot_record(uint8_t *dest) {
    memset(dest, 0, FLASH_BLOCK_SIZE);
    uint8_t *entry = dest + 446;
    entry[0] = 0x00; // not bootable
    entry[1] = entry[2] = entry[3] = 0xff; // no CHS start
    entry[4] = 0x06;
    entry[5] = entry[6] = entry[7] = 0xff; // no CHS end
    put_le32(entry + 8, 1);
    put_le32(entry + 12, supervisor_flash_get_block_count());
    dest[510] = 0x55;
    dest[511] = 0xaa;
}

uint32_t flash_read_blocks(uint8_t *dest, uint32_t block, uint32_t count) {
    if (count == 0) {
        return 0;
    }
    if (block == 0) {
        flash_make_boot_record(dest);
        return count == 1 ? 0 : supervisor_flash_read_blocks(dest + FLASH_BLOCK_SIZE, 0, count - 1);
    }
    return supervisor_flash_read_blocks(dest, block - 1, count);
}

uint32_t flash_write_blocks(const uint8_t *src, uint32_t block, uint32_t count) {
    if (block == 0) {
        // The boot record is synthesized: a rewrite of it alone changes nothing.
        return count <= 1 ? 0 : 1;
    }
    if (!filesystem_dirty) {
        filesystem_dirty = true;
        supervisor_enable_tick();
    }
    return supervisor_flash_write_blocks(src, block - 1, count);
}

bool flash_ioctl(uint32_t op, uint32_t arg, uint32_t *out) {
    (void)arg;
    *out = 0;
    switch (op) {
        case 1:
            supervisor_flash_init();
            return true;
        case 2:
        case 3:
            supervisor_flash_flush();
            return true;
        case 4:
            *out = 1 + supervisor_flash_get_block_count();
            return true;
        case 5:
            *out = supervisor_flash_get_block_size();
            return true;
        default:
            return false;
    }
}
