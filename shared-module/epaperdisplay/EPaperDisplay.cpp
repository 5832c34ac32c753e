// EPaperDisplay: command sequences with delays and busy waits, the refresh that writes the
// changed areas plane by plane, the minimum interval between refreshes and the completion check.
#include "shared-module/epaperdisplay/EPaperDisplay.h"

#include <string.h>

#include "py/misc.h"
#include "py/ovhal.h"
#include "py/runtime.h"
#include "shared-bindings/microcontroller/Pin.h"
#include "shared-module/displayio/ColorConverter.h"
#include "supervisor/port_heap.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/display.h"
#include "supervisor/shared/tick.h"

// Takes a panel through one update at a time. A refresh collects the changed areas, wakes the
// panel with the start sequence, renders each area strip by strip into one or two RAM planes and
// sends the refresh sequence. The refreshing flag then stays set until the background poll, or a
// later refresh call on a panel with a busy pin, finds the update over and sends the stop
// sequence. finish_refresh takes the tick that finish_update gives back, so the two belong
// together. Waiting loops keep background callbacks running and end on an interrupt.
static bool has_busy_pin(const epaperdisplay_epaperdisplay_obj_t *self) {
    return self->busy.base.type == &digitalio_digitalinout_type;
}

// Callers check has_busy_pin first, because the pin object is constructed only when a busy pin was
// given. busy_state is the level that means busy.
static bool panel_busy(epaperdisplay_epaperdisplay_obj_t *self) {
    return common_hal_digitalio_digitalinout_get_value(&self->busy) == self->busy_state;
}

// True means the caller now holds the bus and must end the transaction; false means an interrupt
// came first and no transaction is open.
static bool wait_for_transaction(epaperdisplay_epaperdisplay_obj_t *self) {
    while (!displayio_display_bus_begin_transaction(&self->bus)) {
        background_callback_run_all();
        if (ov_hal_is_interrupted()) {
            return false;
        }
    }
    return true;
}

// Returns at once when there is no busy pin, and early on an interrupt, so a return does not prove
// that the panel is idle.
static void wait_while_busy(epaperdisplay_epaperdisplay_obj_t *self) {
    while (has_busy_pin(self) && panel_busy(self) && !ov_hal_is_interrupted()) {
        background_callback_run_all();
    }
}

// Entries: command, flags (bit 7: a delay byte follows; bits 0-6: data length, or a separate
// length byte with two-byte lengths), data, delay. An entry cut short by the end of the
// sequence is not sent, so a malformed sequence never reads past its buffer.
static void send_command_sequence(epaperdisplay_epaperdisplay_obj_t *self, bool should_wait_for_busy,
    const uint8_t *sequence, uint32_t len) {
    uint32_t header = self->two_byte_sequence_length ? 3 : 2;
    uint32_t i = 0;
    while (i + header <= len) {
        uint8_t command = sequence[i];
        bool delay = (sequence[i + 1] & 0x80) != 0;
        uint32_t data_size = self->two_byte_sequence_length ? sequence[i + 2] : (sequence[i + 1] & 0x7Fu);
        const uint8_t *data = sequence + i + header;
        // With one-byte lengths the entry 0x12, 0x82, a, b, 0x0A has header 2, two data bytes and
        // a delay byte: 5 bytes in all, sent as command 0x12 with data a, b and followed by 10 ms.
        uint32_t entry = header + data_size + (delay ? 1 : 0);
        if (i + entry > len || !wait_for_transaction(self)) {
            return;
        }
        self->bus.send(self->bus.bus, DISPLAY_COMMAND, self->chip_select, &command, 1);
        self->bus.send(self->bus.bus, DISPLAY_DATA, self->chip_select, data, data_size);
        displayio_display_bus_end_transaction(&self->bus);
        uint32_t delay_ms = 0;
        if (delay) {
            // A delay byte of 255 stands for 500 ms; smaller values are plain milliseconds, so 254
            // is the longest delay short of that.
            delay_ms = data[data_size] == 255 ? 500 : data[data_size];
        }
        // The delay and the busy wait come after the transaction has ended, so the bus is not held
        // meanwhile.
        ov_hal_delay_ms(delay_ms);
        // Asked for by the start sequence only. The refresh sequence must not wait here, since the
        // busy period it sets off is what the background poll watches.
        if (should_wait_for_busy) {
            wait_while_busy(self);
        }
        if (ov_hal_is_interrupted()) {
            return;
        }
        i += entry;
    }
}

// A copy in the port's memory (an empty sequence needs none); raises MemoryError when it fails.
static const uint8_t *copy_sequence(const uint8_t *old, const uint8_t *sequence, uint16_t len) {
    uint8_t *copy = nullptr;
    if (len > 0) {
        copy = (uint8_t *)port_malloc(len, false);
        if (copy == nullptr) {
            m_malloc_fail(len);
        }
        memcpy(copy, sequence, len);
    }
    // The old copy is freed only after the new one is complete, so a failed allocation leaves it
    // intact and the source may even lie inside it. An empty sequence still frees the old copy and
    // yields null.
    if (old != nullptr) {
        port_free((void *)old);
    }
    return copy;
}

// The colour mode is settled first because the core takes depth and greyscale at construction; the
// hues and the panel flags are then written into the colour space the core holds.
void common_hal_epaperdisplay_epaperdisplay_construct(epaperdisplay_epaperdisplay_obj_t *self,
    const epaperdisplay_construct_args_t *args) {
    bool tricolor = args->highlight_color != 0;
    bool fourcolor = false;
    // Two highlight colours select the four-colour mode in place of the three-colour one; the two
    // flags are never both set.
    if (args->highlight_color != 0 && args->highlight_color2 != 0) {
        tricolor = false;
        fourcolor = true;
    }
    // Here acep covers both the seven-colour and the six-colour panels, which share depth 4 and
    // the washing step; the colour space tells them apart by its sevencolor and sixcolor flags.
    self->acep = args->acep || args->spectra6;
    uint16_t depth = 1;
    bool cs_grayscale = true;
    self->grayscale = args->grayscale;
    if (self->acep) {
        depth = 4;
        cs_grayscale = false;
        self->grayscale = false;
    }
    if ((args->highlight_color != 0 || args->highlight_color2 != 0) && args->write_color_ram_command == DISPLAY_NO_COMMAND) {
        // Four levels in one plane.
        depth = 2;
        cs_grayscale = false;
        self->grayscale = false;
    }
    displayio_display_core_construct(&self->core, args->width, args->height, args->rotation, depth, cs_grayscale,
        true, 1, true, true);
    _displayio_colorspace_t *cs = &self->core.colorspace;
    cs->tricolor = tricolor;
    cs->fourcolor = fourcolor;
    if (args->highlight_color != 0) {
        cs->tricolor_hue = displayio_colorconverter_compute_hue(args->highlight_color);
    }
    if (fourcolor) {
        cs->fourcolor_hue = displayio_colorconverter_compute_hue(args->highlight_color2);
    }
    cs->sixcolor = args->spectra6;
    cs->sevencolor = args->acep;
    self->hue = cs->tricolor_hue;

    displayio_display_bus_construct(&self->bus, args->bus, args->ram_width, args->ram_height, args->colstart,
        args->rowstart, args->set_column_window_command, args->set_row_window_command,
        args->set_current_column_command, args->set_current_row_command, false, args->always_toggle_chip_select,
        false, args->address_little_endian);
    self->chip_select = args->always_toggle_chip_select ? CHIP_SELECT_TOGGLE_EVERY_BYTE : CHIP_SELECT_UNTOUCHED;

    // The display outlives the program whose buffers hold the sequences: it keeps copies.
    self->start_sequence = copy_sequence(nullptr, args->start_sequence, args->start_sequence_len);
    self->start_sequence_len = args->start_sequence_len;
    self->stop_sequence = copy_sequence(nullptr, args->stop_sequence, args->stop_sequence_len);
    self->stop_sequence_len = args->stop_sequence_len;
    self->refresh_sequence = copy_sequence(nullptr, args->refresh_sequence, args->refresh_sequence_len);
    self->refresh_sequence_len = args->refresh_sequence_len;
    self->write_black_ram_command = args->write_black_ram_command;
    self->black_bits_inverted = args->black_bits_inverted;
    self->write_color_ram_command = args->write_color_ram_command;
    self->color_bits_inverted = args->color_bits_inverted;
    self->two_byte_sequence_length = args->two_byte_sequence_length;
    // Seconds become whole milliseconds, 15.0 giving 15000. The 16-bit fields for refresh and
    // start-up time hold up to 65.535 s, while the frame interval has 32 bits.
    self->refresh_time = (uint16_t)(args->refresh_time * 1000);
    self->milliseconds_per_frame = (uint32_t)(args->seconds_per_frame * 1000);
    self->start_up_time_ms = (uint16_t)(args->start_up_time * 1000);
    self->busy_state = args->busy_state;
    self->refreshing = false;

    // The None type is the mark for a missing busy pin that has_busy_pin tests; it is replaced
    // only once the pin is constructed and switched to input.
    self->busy.base.type = &ov_type_NoneType;
    if (args->busy_pin != nullptr) {
        common_hal_digitalio_digitalinout_construct(&self->busy, args->busy_pin);
        common_hal_digitalio_digitalinout_switch_to_input(&self->busy, PULL_NONE);
        self->busy.base.type = &digitalio_digitalinout_type;
        common_hal_never_reset_pin(args->busy_pin);
    }
    displayio_display_core_show_terminal_group(&self->core);
}

// False means the bus was not free or the core declined, and nothing has been sent to the panel.
// On true the caller goes on to write RAM and must close with finish_refresh.
static bool start_refresh(epaperdisplay_epaperdisplay_obj_t *self) {
    if (!displayio_display_bus_is_free(&self->bus) || !displayio_display_core_start_refresh(&self->core)) {
        return false;
    }
    if (self->bus.bus_reset != nullptr) {
        self->bus.bus_reset(self->bus.bus);
    }
    // The start-up time is waited out whether or not the bus offers a reset, and before the first
    // command of the start sequence.
    ov_hal_delay_ms(self->start_up_time_ms);
    send_command_sequence(self, true, self->start_sequence, self->start_sequence_len);
    return true;
}

static void finish_refresh(epaperdisplay_epaperdisplay_obj_t *self) {
    send_command_sequence(self, false, self->refresh_sequence, self->refresh_sequence_len);
    supervisor_enable_tick();
    // Set after the refresh sequence has gone out: callbacks can run while that sequence waits for
    // the bus, and a poll seeing the flag too early could send the stop sequence before the update
    // began.
    self->refreshing = true;
    displayio_display_core_finish_refresh(&self->core);
}

static void finish_update(epaperdisplay_epaperdisplay_obj_t *self) {
    supervisor_disable_tick();
    // Cleared before the stop sequence is sent, because waiting for the bus runs callbacks, and a
    // poll that still saw the flag would enter this function again.
    self->refreshing = false;
    send_command_sequence(self, false, self->stop_sequence, self->stop_sequence_len);
}

void epaperdisplay_epaperdisplay_background(epaperdisplay_epaperdisplay_obj_t *self) {
    if (!self->refreshing) {
        return;
    }
    // With a busy pin its level decides. Otherwise the elapsed time must exceed refresh_time, so a
    // value of 15000 ends the update from 15001 ms after last_refresh.
    bool done = has_busy_pin(self) ? !panel_busy(self)
                                   : supervisor_ticks_ms64() - self->core.last_refresh > self->refresh_time;
    if (done) {
        finish_update(self);
    }
}

// Polls first, so the answer is current even if the background poll has not run lately; the call
// may therefore send the stop sequence itself.
bool common_hal_epaperdisplay_epaperdisplay_get_busy(epaperdisplay_epaperdisplay_obj_t *self) {
    epaperdisplay_epaperdisplay_background(self);
    return self->refreshing;
}

uint32_t common_hal_epaperdisplay_epaperdisplay_get_time_to_refresh(epaperdisplay_epaperdisplay_obj_t *self) {
    // Zero means no refresh has been recorded, so the first one need not wait.
    if (self->core.last_refresh == 0) {
        return 0;
    }
    uint32_t elapsed = (uint32_t)(supervisor_ticks_ms64() - self->core.last_refresh);
    // With an interval of 180000 ms, 50000 elapsed leaves 130000. After 200000 the result is 0;
    // without the comparison the unsigned subtraction would wrap to a huge wait.
    return elapsed <= self->milliseconds_per_frame ? self->milliseconds_per_frame - elapsed : 0;
}

void epaperdisplay_epaperdisplay_change_refresh_mode_parameters(epaperdisplay_epaperdisplay_obj_t *self,
    const uint8_t *start_sequence, uint16_t start_sequence_len, ov_float_t seconds_per_frame) {
    // If the copy raises, the old sequence, its length and the old interval all stay in force
    // together.
    self->start_sequence = copy_sequence(self->start_sequence, start_sequence, start_sequence_len);
    self->start_sequence_len = start_sequence_len;
    self->milliseconds_per_frame = (uint32_t)(seconds_per_frame * 1000);
}

// Seven- and six-colour panels are first washed with the clean colour.
static void clean_area(epaperdisplay_epaperdisplay_obj_t *self) {
    // The wash is a complete update of its own, from start sequence to stop sequence, and changes
    // nothing when the panel cannot be started.
    if (!start_refresh(self)) {
        return;
    }
    uint8_t command = (uint8_t)self->write_black_ram_command;
    if (wait_for_transaction(self)) {
        self->bus.send(self->bus.bus, DISPLAY_COMMAND, self->chip_select, &command, 1);
        displayio_display_bus_end_transaction(&self->bus);
    }
    uint8_t row[DISPLAYIO_STRIP_BUFFER_WORDS * 4];
    // Each byte holds two four-bit pixels of value 7.
    memset(row, 0x77, sizeof(row));
    // Two pixels share a byte, so a width of 600 gives 300 bytes per row, sent in pieces no larger
    // than the row buffer.
    uint32_t row_bytes = self->core.area.x2 / 2u;
    for (int y = 0; y < self->core.area.y2; y++) {
        if (!displayio_display_bus_begin_transaction(&self->bus)) {
            break;
        }
        for (uint32_t sent = 0; sent < row_bytes; sent += sizeof(row)) {
            uint32_t n = row_bytes - sent < sizeof(row) ? row_bytes - sent : sizeof(row);
            self->bus.send(self->bus.bus, DISPLAY_DATA, self->chip_select, row, n);
        }
        displayio_display_bus_end_transaction(&self->bus);
    }
    finish_refresh(self);
    // Polls until the wash is over, because the caller starts the panel again for the real picture
    // straight afterwards.
    while (self->refreshing && !ov_hal_is_interrupted()) {
        background_callback_run_all();
        epaperdisplay_epaperdisplay_background(self);
    }
}

static void write_planes(epaperdisplay_epaperdisplay_obj_t *self, displayio_area_t *clipped,
    const displayio_strip_plan_t *plan, displayio_strip_buffers_t *buffers);

// Writes one area into each RAM plane; false when the bus was busy and the area was given up.
static void refresh_area(epaperdisplay_epaperdisplay_obj_t *self, const displayio_area_t *area) {
    displayio_area_t clipped;
    if (!displayio_display_core_clip_area(&self->core, area, &clipped)) {
        return;
    }
    // Panels pack a byte's pixels along a row, so strips need no rounding to whole bytes.
    displayio_strip_plan_t plan;
    displayio_display_core_plan_strips(&self->core, &clipped, false, &plan);
    displayio_strip_buffers_t buffers;
    // When the buffers cannot be set up the area is passed over, and there is nothing to release.
    if (displayio_strip_buffers_init(&buffers, &plan)) {
        write_planes(self, &clipped, &plan, &buffers);
        displayio_strip_buffers_release(&buffers);
    }
}

// Each RAM plane of one clipped area, strip by strip; stops when the bus is busy.
static void write_planes(epaperdisplay_epaperdisplay_obj_t *self, displayio_area_t *clipped,
    const displayio_strip_plan_t *plan, displayio_strip_buffers_t *buffers) {
    _displayio_colorspace_t *cs = &self->core.colorspace;
    uint32_t depth = cs->depth;
    uint32_t *buffer = buffers->buffer;
    uint32_t *mask = buffers->mask;
    int passes = self->write_color_ram_command != DISPLAY_NO_COMMAND ? 2 : 1;
    for (int pass = 0; pass < passes; pass++) {
        // The window is set again for each pass, as the second plane has to start from the area's
        // first row too.
        if (self->bus.row_command != DISPLAY_NO_COMMAND) {
            displayio_display_bus_set_region_to_update(&self->bus, &self->core, clipped);
        }
        if (!displayio_display_bus_begin_transaction(&self->bus)) {
            return;
        }
        uint8_t command = (uint8_t)(pass == 0 ? self->write_black_ram_command : self->write_color_ram_command);
        // The RAM write command goes out once per pass; the strips follow as bare data, so they
        // must be sent in order and without gaps.
        self->bus.send(self->bus.bus, DISPLAY_COMMAND, self->chip_select, &command, 1);
        displayio_display_bus_end_transaction(&self->bus);

        displayio_area_t subrect;
        for (uint32_t j = 0; displayio_display_core_start_strip(plan, clipped, j, buffers, &subrect); j++) {
            // At depth 1 a strip of 128 by 16 pixels takes 2048 / 8 = 256 bytes; at depth 4 it
            // takes 2048 / 2 = 1024.
            uint32_t bytes = displayio_area_size(&subrect) / (8 / depth);
            // Set anew for every strip, since the second pass changes these same fields of the
            // shared colour space and would otherwise affect the first plane of the next area.
            if (!self->acep) {
                cs->grayscale_bit = 7;
                cs->grayscale = true;
            }
            bool invert;
            if (pass == 0) {
                displayio_display_core_fill_area(&self->core, &subrect, mask, buffer);
                invert = self->black_bits_inverted;
            } else {
                // A greyscale panel gets bit 7 in the first plane and bit 6 in the second, which
                // makes four levels. A three-colour panel draws its second plane with greyscale
                // off. In none of the listed modes is anything drawn, and the plane gets the
                // buffer as start_strip left it.
                if (self->grayscale) {
                    cs->grayscale_bit = 6;
                    displayio_display_core_fill_area(&self->core, &subrect, mask, buffer);
                } else if (cs->tricolor) {
                    cs->grayscale = false;
                    displayio_display_core_fill_area(&self->core, &subrect, mask, buffer);
                } else if (cs->sixcolor || cs->sevencolor) {
                    displayio_display_core_fill_area(&self->core, &subrect, mask, buffer);
                }
                invert = self->color_bits_inverted;
            }
            if (invert) {
                // Inverts the whole buffer word by word, which may reach past the strip; only the
                // strip's own bytes are sent.
                for (uint32_t k = 0; k < plan->buffer_words; k++) {
                    buffer[k] = ~buffer[k];
                }
            }
            // Each strip has its own transaction, so callbacks run between strips with the bus
            // released. A busy bus ends the area here, along with any plane still to come.
            if (!displayio_display_bus_begin_transaction(&self->bus)) {
                return;
            }
            self->bus.send(self->bus.bus, DISPLAY_DATA, self->chip_select, (const uint8_t *)buffer, bytes);
            displayio_display_bus_end_transaction(&self->bus);
            background_callback_run_all();
        }
    }
}

// True means the picture was sent or there was nothing to send; false asks the caller to try again
// later.
bool common_hal_epaperdisplay_epaperdisplay_refresh(epaperdisplay_epaperdisplay_obj_t *self) {
    if (self->refreshing && has_busy_pin(self)) {
        if (panel_busy(self)) {
            return false;
        }
        // The pin shows that the last update is over, so it is closed here, stop sequence
        // included, without waiting for the background poll.
        finish_update(self);
    }
    if (self->core.current_group == nullptr) {
        return true;
    }
    // Checked before the areas are collected, so a refresh that comes too early returns without
    // touching the panel.
    if (common_hal_epaperdisplay_epaperdisplay_get_time_to_refresh(self) > 0 || !displayio_display_bus_is_free(&self->bus)) {
        return false;
    }
    const displayio_area_t *areas = displayio_display_core_get_refresh_areas(&self->core);
    if (areas == nullptr) {
        return true;
    }
    if (self->bus.row_command == DISPLAY_NO_COMMAND) {
        // Without a row window the panel can only be written whole.
        self->core.area.next = nullptr;
        areas = &self->core.area;
    }
    if (self->acep) {
        clean_area(self);
    }
    if (ov_hal_is_interrupted() || !start_refresh(self)) {
        return false;
    }
    for (const displayio_area_t *area = areas; area != nullptr; area = area->next) {
        refresh_area(self, area);
    }
    finish_refresh(self);
    return true;
}

void epaperdisplay_epaperdisplay_reset(epaperdisplay_epaperdisplay_obj_t *self) {
    displayio_display_core_show_terminal_group(&self->core);
    // Makes the next refresh cover the whole display, not just the areas that changed.
    self->core.full_refresh = true;
}

void release_epaperdisplay(epaperdisplay_epaperdisplay_obj_t *self) {
    // A running update is waited for and closed first, because the stop sequence still needs the
    // bus and the stored copy that is freed below.
    if (self->refreshing) {
        wait_while_busy(self);
        finish_update(self);
    }
    release_display_core(&self->core);
    displayio_display_core_release_pin(&self->busy);
    // Each pointer is cleared as its copy is freed, so a second release frees nothing twice.
    const uint8_t **sequences[3] = {&self->start_sequence, &self->stop_sequence, &self->refresh_sequence};
    for (const uint8_t **seq : sequences) {
        if (*seq != nullptr) {
            port_free((void *)*seq);
            *seq = nullptr;
        }
    }
    // With length 0, send_command_sequence ends before it reads the cleared pointers.
    self->start_sequence_len = self->stop_sequence_len = self->refresh_sequence_len = 0;
}

// The three sequences are not reported: they are in the port's memory, which the garbage collector
// does not manage.
void epaperdisplay_epaperdisplay_collect_ptrs(epaperdisplay_epaperdisplay_obj_t *self) {
    displayio_display_core_collect_ptrs(&self->core);
    displayio_display_bus_collect_ptrs(&self->bus);
}
