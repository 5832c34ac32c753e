// displayio.Group: the type and the operations the display core and the terminal use on groups.
#pragma once

#include "shared-module/displayio/Group.h"

extern const ov_obj_type_t displayio_group_type;

// The native group inside obj (a Group or an instance of a Python subclass of it), or
// ValueError "Must be a Group subclass.".
displayio_group_t *native_group(ov_obj_t group_obj);

void common_hal_displayio_group_construct(displayio_group_t *self, uint32_t scale, ov_int_t x, ov_int_t y);
uint32_t common_hal_displayio_group_get_scale(displayio_group_t *self);
void common_hal_displayio_group_set_scale(displayio_group_t *self, uint32_t scale);
bool common_hal_displayio_group_get_hidden(displayio_group_t *self);
void common_hal_displayio_group_set_hidden(displayio_group_t *self, bool hidden);
ov_int_t common_hal_displayio_group_get_x(displayio_group_t *self);
void common_hal_displayio_group_set_x(displayio_group_t *self, ov_int_t x);
ov_int_t common_hal_displayio_group_get_y(displayio_group_t *self);
void common_hal_displayio_group_set_y(displayio_group_t *self, ov_int_t y);
// Layers are Python objects: a TileGrid, a Group, a vector shape, or a subclass instance.
// Index arguments are already normalised to 0..len (insert) or 0..len-1 (the others).
void common_hal_displayio_group_append(displayio_group_t *self, ov_obj_t layer);
void common_hal_displayio_group_insert(displayio_group_t *self, size_t index, ov_obj_t layer);
size_t common_hal_displayio_group_get_len(displayio_group_t *self);
ov_obj_t common_hal_displayio_group_get(displayio_group_t *self, size_t index);
void common_hal_displayio_group_set(displayio_group_t *self, size_t index, ov_obj_t layer);
ov_obj_t common_hal_displayio_group_pop(displayio_group_t *self, size_t index);
// Position of layer, or -1 when it is not a member.
ov_int_t common_hal_displayio_group_index(displayio_group_t *self, ov_obj_t layer);
void common_hal_displayio_group_remove(displayio_group_t *self, ov_obj_t layer);
