// The drive's flash layer: picks the NOR region, serves 512-byte blocks and turns block rewrites
// into erase-page rewrites through a RAM write-back cache, or through a scratch page without RAM.
#include <string.h>

#include "platform/flash.h"
#include "platform/kernel.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/flash.h"

// Presents part of a NOR flash as 512-byte blocks, although it can be erased only in larger pages.
// A write to a block that is still erased goes straight to flash; any other write opens its page,
// and the page's new blocks gather in RAM or in a scratch page until a flush erases the page and
// programs it back. One page is open at a time, so opening another commits the first. Init must
// run first and find a region, or reads and writes return 1. The open page and its flags are
// shared state, which the read, write, flush and release calls guard with _mutex.
#define ROW_PRESENT 0x01 // the block's current contents are in the cache (or the scratch page)
#define ROW_WRITTEN 0x02 // written since the last commit
#define ROW_ERASED 0x04  // all erase value: nothing to program back

// Null means there is no drive; otherwise it points at _dynamic_area.
static const struct flash_area *filesystem_area;
static struct flash_area _dynamic_area;
static bool _init_done;
static uint32_t _page_size;
static uint8_t _erase_value;
static uint32_t _blocks_per_page;
static uint32_t _page_mask;
static uint32_t _scratch_page_address;
// Negative means that no page is open; 0 cannot serve for that, being the address of the first
// page.
static int32_t _current_page_address = -1;
// One byte of ROW_ flags for each block of the open page.
static uint8_t *_row_flags;
// One block buffer per row of the open page; a null table means scratch mode.
static uint8_t **flash_cache_table;
static struct k_mutex _mutex;
static bool _cache_disabled;

// Looked at only when a cache is about to be allocated, so a cache already held stays in use until
// it is released.
void supervisor_flash_set_cache_disabled(bool disabled) {
    _cache_disabled = disabled;
}

static void log_failure(const char *what, int r, uint32_t address, size_t length) {
    printk("%s failed: %d\n", what, r);
    printk("  address %x length %d\n", (unsigned)address, (int)length);
}

static bool area_read(uint32_t address, void *dest, size_t length) {
    int r = flash_area_read(filesystem_area, address, dest, length);
    if (r != 0) {
        log_failure("flash read", r, address, length);
    }
    return r == 0;
}

static bool area_write(uint32_t address, const void *src, size_t length) {
    int r = flash_area_write(filesystem_area, address, src, length);
    if (r != 0) {
        log_failure("flash write", r, address, length);
    }
    return r == 0;
}

// The address must be the start of an erase page, as a whole page is erased from there.
static bool area_erase(uint32_t address) {
    int r = flash_area_erase(filesystem_area, address, _page_size);
    if (r != 0) {
        printk("Erase of %d failed: %d\n", (int)address, r);
    }
    return r == 0;
}

static void log_area(const struct flash_area *fa, void *user_data) {
    (void)user_data;
    printk("  area %d %s: %d bytes at %x\n", fa->fa_id, fa->fa_label ? fa->fa_label : "", (int)fa->fa_size,
        (unsigned)fa->fa_off);
    struct flash_sector sectors[8];
    uint32_t count = 8;
    int r = flash_area_get_sectors(fa->fa_id, &count, sectors);
    printk("    %d sectors%s\n", (int)count, r == 0 ? "" : " (or more)");
}

// Devices that already carry a flash area; one with several areas is entered once for each.
struct covered {
    const struct flash_device *devs[4];
    size_t n;
};

static void note_device(const struct flash_area *fa, void *user_data) {
    struct covered *c = (struct covered *)user_data;
    if (c->n < sizeof(c->devs) / sizeof(c->devs[0])) {
        c->devs[c->n++] = fa->fa_dev;
    }
}

// The erase pages of equal size from offset 0 of `dev`, in bytes; 0 when there are none.
static uint32_t uniform_bytes(const struct flash_device *dev, uint32_t *page_size) {
    size_t pages = flash_get_page_count(dev);
    struct flash_pages_info first, last;
    if (pages == 0 || flash_get_page_info_by_idx(dev, 0, &first) != 0 ||
        flash_get_page_info_by_idx(dev, (uint32_t)(pages - 1), &last) != 0) {
        return 0;
    }
    size_t uniform = pages;
    // Equal first and last sizes are taken to mean that the whole device is uniform. Otherwise the
    // leading pages are counted up to the first of another size: 32 pages of 4096 bytes before
    // larger ones give 131072 bytes.
    if (last.size != first.size) {
        for (uniform = 1; uniform < pages; uniform++) {
            struct flash_pages_info info;
            if (flash_get_page_info_by_idx(dev, (uint32_t)uniform, &info) != 0 || info.size != first.size) {
                break;
            }
        }
    }
    *page_size = (uint32_t)first.size;
    printk("  %d uniform pages\n", (int)uniform);
    return (uint32_t)(uniform * first.size);
}

// Takes the first device that is ready, has no flash area on it, offers the flash interface and
// starts with at least 64 KiB of equal pages. Setting filesystem_area ends the loop.
static void select_region(void) {
    printk("hello from flash init\n");
    struct covered covered = {};
    flash_area_foreach(log_area, nullptr);
    flash_area_foreach(note_device, &covered);
    const struct flash_device *const *devs;
    size_t n = flash_device_list(&devs);
    for (size_t i = 0; i < n && filesystem_area == nullptr; i++) {
        const struct flash_device *dev = devs[i];
        printk("%s\n", flash_device_name(dev));
        if (!flash_device_is_ready(dev)) {
            printk("  not ready\n");
            continue;
        }
        bool is_covered = false;
        for (size_t j = 0; j < covered.n; j++) {
            is_covered |= covered.devs[j] == dev;
        }
        if (is_covered) {
            printk("  covered by flash area\n");
            continue;
        }
        if (!flash_device_has_api(dev)) {
            printk("  no api\n");
            continue;
        }
        uint32_t page_size = 0;
        uint32_t bytes = uniform_bytes(dev, &page_size);
        if (bytes == 0) {
            continue;
        }
        if (bytes < 65536) {
            printk("Uniform region too small\n");
            continue;
        }
        _page_size = page_size;
        _dynamic_area = (struct flash_area){.fa_id = 0, .fa_off = 0, .fa_size = bytes, .fa_dev = dev, .fa_label = nullptr};
        filesystem_area = &_dynamic_area;
        printk("setup flash\n");
    }
}

void supervisor_flash_init(void) {
    if (_init_done) {
        return;
    }
    // Set before the work, so a failed search is not repeated by a later call.
    _init_done = true;
    k_mutex_init(&_mutex);
    select_region();
    if (filesystem_area == nullptr) {
        printk("no flash found for filesystem\n");
        return;
    }
    _erase_value = flash_get_parameters(_dynamic_area.fa_dev)->erase_value;
    // A page must hold at least one block: with 256-byte pages, two are erased together as one
    // 512-byte page.
    if (_page_size < FLASH_BLOCK_SIZE) {
        _page_size = FLASH_BLOCK_SIZE;
    }
    _blocks_per_page = _page_size / FLASH_BLOCK_SIZE;
    // Correct only for page sizes that are a power of two: 4096 gives 0xFFFFF000.
    _page_mask = ~(_page_size - 1);
    printk("  erase page size %d\n", (int)_page_size);
    printk("  blocks per page %d\n", (int)_blocks_per_page);
    _row_flags = (uint8_t *)port_malloc(_blocks_per_page, false);
    if (_row_flags == nullptr) {
        printk("Unable to allocate row flags (%d bytes)\n", (int)_blocks_per_page);
        // Without the flags no page can be opened, so the drive is turned off altogether.
        filesystem_area = nullptr;
        return;
    }
    memset(_row_flags, 0, _blocks_per_page);
    // The region's last page is kept as scratch. With 1 MiB and 4096-byte pages, 0xFFE00 is masked
    // to 0xFF000.
    _scratch_page_address = (uint32_t)((_dynamic_area.fa_size - FLASH_BLOCK_SIZE) & _page_mask);
    _current_page_address = -1;
}

uint32_t supervisor_flash_get_block_size(void) {
    return FLASH_BLOCK_SIZE;
}

uint32_t supervisor_flash_get_block_count(void) {
    // Counts the blocks below the scratch page, which keeps it out of the drive: 0xFF000 / 512 is
    // 2040 blocks.
    return filesystem_area == nullptr ? 0 : _scratch_page_address / FLASH_BLOCK_SIZE;
}

static bool in_current_page(uint32_t address) {
    return _current_page_address >= 0 && (address & _page_mask) == (uint32_t)_current_page_address;
}

// The block's index within its page: with 4096-byte pages, 0x1600 is 0x600 into its page, row 3.
static uint32_t row_of(uint32_t address) {
    return (address - (address & _page_mask)) / FLASH_BLOCK_SIZE;
}

static bool all_erased(const uint8_t *data, size_t length) {
    for (size_t i = 0; i < length; i++) {
        if (data[i] != _erase_value) {
            return false;
        }
    }
    return true;
}

static void free_cache(void) {
    if (flash_cache_table == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < _blocks_per_page; i++) {
        port_free(flash_cache_table[i]);
    }
    port_free(flash_cache_table);
    flash_cache_table = nullptr;
}

// Writes nothing back, so the caller must have committed the page already.
static void forget_page(void) {
    _current_page_address = -1;
    memset(_row_flags, 0, _blocks_per_page);
}

// Writes the open page back. Called with the mutex held.
static void flush_locked(bool keep_cache) {
    if (filesystem_area == nullptr || _current_page_address < 0) {
        return;
    }
    uint32_t page = (uint32_t)_current_page_address;
    if (flash_cache_table != nullptr) {
        // After a flush that keeps the cache, the page stays open with its rows present but not
        // written. Reads are still served from RAM, and another flush does nothing until a block
        // is written.
        bool written = false;
        for (uint32_t i = 0; i < _blocks_per_page; i++) {
            written |= (_row_flags[i] & ROW_WRITTEN) != 0;
        }
        if (written) {
            // The erase wipes the whole page, so rows not yet in RAM have to be read before it.
            for (uint32_t i = 0; i < _blocks_per_page; i++) {
                if (_row_flags[i] & ROW_PRESENT) {
                    continue;
                }
                if (!area_read(page + i * FLASH_BLOCK_SIZE, flash_cache_table[i], FLASH_BLOCK_SIZE)) {
                    return; // flash and cache stay as they are
                }
                _row_flags[i] |= ROW_PRESENT;
                if (all_erased(flash_cache_table[i], FLASH_BLOCK_SIZE)) {
                    _row_flags[i] |= ROW_ERASED;
                }
            }
            if (area_erase(page)) {
                for (uint32_t i = 0; i < _blocks_per_page; i++) {
                    // The erase has already given these rows their contents, so programming them
                    // is skipped.
                    if (!(_row_flags[i] & ROW_ERASED)) {
                        area_write(page + i * FLASH_BLOCK_SIZE, flash_cache_table[i], FLASH_BLOCK_SIZE);
                    }
                }
            }
            for (uint32_t i = 0; i < _blocks_per_page; i++) {
                _row_flags[i] &= (uint8_t)~ROW_WRITTEN;
            }
        }
        if (!keep_cache) {
            free_cache();
            forget_page();
        }
        return;
    }
    // Scratch mode: the scratch page holds the written blocks; fill in the others, then copy it back.
    uint8_t buffer[FLASH_BLOCK_SIZE];
    // The scratch page was erased when the page was opened, and the written blocks were programmed
    // into it then. Only the other blocks are copied, so none is programmed twice.
    for (uint32_t i = 0; i < _blocks_per_page; i++) {
        if (_row_flags[i] & ROW_WRITTEN) {
            continue;
        }
        if (!area_read(page + i * FLASH_BLOCK_SIZE, buffer, FLASH_BLOCK_SIZE) ||
            !area_write(_scratch_page_address + i * FLASH_BLOCK_SIZE, buffer, FLASH_BLOCK_SIZE)) {
            return;
        }
        _row_flags[i] |= ROW_PRESENT;
    }
    if (area_erase(page)) {
        for (uint32_t i = 0; i < _blocks_per_page; i++) {
            if (area_read(_scratch_page_address + i * FLASH_BLOCK_SIZE, buffer, FLASH_BLOCK_SIZE) &&
                !all_erased(buffer, FLASH_BLOCK_SIZE)) {
                area_write(page + i * FLASH_BLOCK_SIZE, buffer, FLASH_BLOCK_SIZE);
            }
        }
    }
    // The next open_page erases the scratch page, so reads must go back to the page itself. This
    // happens whatever keep_cache says.
    forget_page();
}

void port_internal_flash_flush(void) {
    if (filesystem_area == nullptr) {
        return;
    }
    k_mutex_lock(&_mutex, K_FOREVER);
    // Keeps the buffers, so the next rewrite needs no allocation.
    flush_locked(true);
    k_mutex_unlock(&_mutex);
}

void supervisor_flash_release_cache(void) {
    if (filesystem_area == nullptr) {
        return;
    }
    k_mutex_lock(&_mutex, K_FOREVER);
    // Commits and then frees the RAM; the next page to be opened tries to allocate it again.
    flush_locked(false);
    k_mutex_unlock(&_mutex);
}

// Returns 0 on success and 1 on failure; blocks before the failing one have been copied to dest by
// then.
uint32_t supervisor_flash_read_blocks(uint8_t *dest, uint32_t block, uint32_t count) {
    if (filesystem_area == nullptr) {
        return 1;
    }
    k_mutex_lock(&_mutex, K_FOREVER);
    uint32_t n = supervisor_flash_get_block_count();
    uint32_t result = 0;
    for (uint32_t i = 0; i < count; i++, block++, dest += FLASH_BLOCK_SIZE) {
        uint32_t address = block * FLASH_BLOCK_SIZE;
        bool ok = block < n;
        // A row that is present may be newer than flash, so it comes from the cache or scratch
        // page; the page's other rows are still current in flash.
        if (ok && in_current_page(address) && (_row_flags[row_of(address)] & ROW_PRESENT)) {
            uint32_t row = row_of(address);
            if (flash_cache_table != nullptr) {
                memcpy(dest, flash_cache_table[row], FLASH_BLOCK_SIZE);
            } else {
                ok = area_read(_scratch_page_address + row * FLASH_BLOCK_SIZE, dest, FLASH_BLOCK_SIZE);
            }
        } else if (ok) {
            ok = area_read(address, dest, FLASH_BLOCK_SIZE);
        }
        if (!ok) {
            printk("error reading block %04d\n", (int)block);
            result = 1;
            break;
        }
    }
    k_mutex_unlock(&_mutex);
    return result;
}

static bool block_is_erased(uint32_t address) {
    uint8_t buffer[FLASH_BLOCK_SIZE];
    // Four bytes settle the question for most blocks in use, before the full 512 are read.
    if (!area_read(address, buffer, 4) || !all_erased(buffer, 4)) {
        return false;
    }
    return area_read(address, buffer, FLASH_BLOCK_SIZE) && all_erased(buffer, FLASH_BLOCK_SIZE);
}

static void take_cache(void) {
    if (_cache_disabled) {
        return;
    }
    flash_cache_table = (uint8_t **)port_malloc(_blocks_per_page * sizeof(uint8_t *), false);
    if (flash_cache_table == nullptr) {
        printk("Unable to allocate ram cache table\n");
        return;
    }
    // Cleared so that, if a row allocation fails, free_cache meets null for the rows not reached
    // and not stray pointers.
    memset(flash_cache_table, 0, _blocks_per_page * sizeof(uint8_t *));
    for (uint32_t i = 0; i < _blocks_per_page; i++) {
        flash_cache_table[i] = (uint8_t *)port_malloc(FLASH_BLOCK_SIZE, false);
        if (flash_cache_table[i] == nullptr) {
            printk("Unable to allocate ram cache pages\n");
            // All rows or none: the table goes back to null, which selects scratch mode.
            free_cache();
            return;
        }
    }
}

// Opens the page at `page` for rewriting. Called with the mutex held.
static bool open_page(uint32_t page) {
    // The flags and row buffers describe a single page, so the earlier one is committed before
    // they are reused.
    if (_current_page_address >= 0) {
        flush_locked(true);
    }
    if (flash_cache_table == nullptr) {
        take_cache();
    }
    // Blocks are programmed straight into the scratch page, so it has to be erased for each page
    // opened.
    if (flash_cache_table == nullptr && !area_erase(_scratch_page_address)) {
        return false;
    }
    _current_page_address = (int32_t)page;
    memset(_row_flags, 0, _blocks_per_page);
    return true;
}

static bool write_block_locked(const uint8_t *src, uint32_t block) {
    uint32_t address = block * FLASH_BLOCK_SIZE;
    if (block >= supervisor_flash_get_block_count()) {
        return false;
    }
    // The direct write is kept to blocks outside the open page; inside it, a present row would go
    // on hiding the new data from reads.
    if (!in_current_page(address)) {
        if (block_is_erased(address)) {
            return area_write(address, src, FLASH_BLOCK_SIZE);
        }
        if (!open_page(address & _page_mask)) {
            return false;
        }
    }
    uint32_t row = row_of(address);
    if (flash_cache_table == nullptr && (_row_flags[row] & ROW_WRITTEN)) {
        // Its scratch copy is already programmed: commit, so the block starts over on an erased
        // scratch page rather than being programmed a second time.
        flush_locked(true);
        if (!open_page(address & _page_mask)) {
            return false;
        }
    }
    // Assigned, not added, so that an earlier ROW_ERASED goes away; left set, it would make the
    // flush skip the new data.
    _row_flags[row] = ROW_PRESENT | ROW_WRITTEN;
    if (flash_cache_table != nullptr) {
        memcpy(flash_cache_table[row], src, FLASH_BLOCK_SIZE);
        // With a cache the flash is not touched here; the data reaches it at the next flush.
        return true;
    }
    return area_write(_scratch_page_address + row * FLASH_BLOCK_SIZE, src, FLASH_BLOCK_SIZE);
}

// The mutex is held for the whole run. A failure stops it and returns 1, with the blocks before it
// already accepted.
uint32_t supervisor_flash_write_blocks(const uint8_t *src, uint32_t block, uint32_t count) {
    if (filesystem_area == nullptr) {
        return 1;
    }
    k_mutex_lock(&_mutex, K_FOREVER);
    uint32_t result = 0;
    for (uint32_t i = 0; i < count; i++, block++, src += FLASH_BLOCK_SIZE) {
        if (!write_block_locked(src, block)) {
            printk("error writing block %04d\n", (int)block);
            result = 1;
            break;
        }
    }
    k_mutex_unlock(&_mutex);
    return result;
}
