// Groups: member bookkeeping (joining and leaving a group), transforms handed down the tree,
// hiding, and the tree walks of a refresh.
#include <string.h>

#include "py/runtime.h"
#include "shared-bindings/displayio/Group.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-module/displayio/draw_protocol.h"

// Keeps an ordered list of layers and passes position, scale and visibility down from each group
// to its members. A layer is an object with the draw protocol, a tile grid or another group, and
// the walks over the members test for the three in that order. Layers are attached before they
// enter the list and detached when they leave it, and an in_group flag holds each to one parent.
// For a refresh, one walk collects the changed areas, another fills a rectangle from the top layer
// down, and a last one clears what was pending.
const displayio_buffer_transform_t displayio_null_transform = {
    .x = 0, .y = 0, .dx = 1, .dy = 1, .scale = 1, .width = 0, .height = 0,
    .mirror_x = false, .mirror_y = false, .transpose_xy = false,
};

// Looks through a subclass instance to the native group and returns null for anything else, so
// callers must test the result before they use it.
static displayio_group_t *group_cast(ov_obj_t layer) {
    ov_obj_t native = ov_obj_cast_to_native_base(layer, OV_OBJ_FROM_PTR(&displayio_group_type));
    // A subclass instance whose __init__ has not made the group yet has none.
    return ov_obj_is_type(native, &displayio_group_type) ? (displayio_group_t *)OV_OBJ_TO_PTR(native) : nullptr;
}

// The setters call this after their test for an unchanged value, so assigning the current value to
// a read-only group does not raise.
static void check_writable(displayio_group_t *self) {
    if (self->readonly) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Read-only"));
    }
}

void common_hal_displayio_group_construct(displayio_group_t *self, uint32_t scale, ov_int_t x, ov_int_t y) {
    self->members = (ov_obj_list_t *)OV_OBJ_TO_PTR(ov_obj_new_list(0, nullptr));
    self->x = (int16_t)x;
    self->y = (int16_t)y;
    self->scale = (uint16_t)scale;
    // Until a parent is given, the members see the group as if it stood on an unrotated display.
    self->absolute_transform = displayio_null_transform;
    self->absolute_transform.x = (uint16_t)x;
    self->absolute_transform.y = (uint16_t)y;
    self->absolute_transform.dx = (int16_t)scale;
    self->absolute_transform.dy = (int16_t)scale;
    self->absolute_transform.scale = (uint16_t)scale;
    // This rectangle has a meaning only while item_removed is true.
    self->dirty_area = {0, 0, 0, 0, nullptr};
    self->item_removed = false;
    self->in_group = false;
    self->hidden = false;
    self->hidden_by_parent = false;
    self->readonly = false;
}

void displayio_group_set_readonly(displayio_group_t *self, bool readonly) {
    self->readonly = readonly;
}

// Hands the group's transform to every member (only while the group is in a displayed tree
// or a group: a loose group's members are updated when it joins one).
static void update_child_transforms(displayio_group_t *self) {
    if (!self->in_group) {
        return;
    }
    for (size_t i = 0; i < self->members->len; i++) {
        ov_obj_t layer = self->members->items[i];
        ov_obj_t draw_self;
        const displayio_draw_protocol_impl_t *draw = displayio_draw_protocol_get(layer, &draw_self);
        // The draw protocol is tried first, so a layer that offers it is handled through it even
        // if it would also pass as a tile grid or group.
        if (draw != nullptr) {
            draw->draw_update_transform(draw_self, &self->absolute_transform);
            continue;
        }
        displayio_tilegrid_t *grid = displayio_tilegrid_native(layer);
        if (grid != nullptr) {
            displayio_tilegrid_update_transform(grid, &self->absolute_transform);
            continue;
        }
        displayio_group_t *group = group_cast(layer);
        if (group != nullptr) {
            displayio_group_update_transform(group, &self->absolute_transform);
        }
    }
}

void displayio_group_update_transform(displayio_group_t *self, const displayio_buffer_transform_t *parent) {
    // A null parent means that the group has left its tree. The old absolute transform then stays
    // in place and the members are not told, because update_child_transforms stops at a loose
    // group; they get new values when the group joins a parent again.
    self->in_group = parent != nullptr;
    if (parent != nullptr) {
        displayio_buffer_transform_t *t = &self->absolute_transform;
        // The group's offset counts in steps of the parent: a parent x of 10 with dx 2 and an own
        // x of 5 give 10 + 2 * 5 = 20. Under a transposed parent, the group's y moves it along the
        // absolute x axis instead.
        t->x = (uint16_t)(parent->x + parent->dx * (parent->transpose_xy ? self->y : self->x));
        t->y = (uint16_t)(parent->y + parent->dy * (parent->transpose_xy ? self->x : self->y));
        t->dx = (int16_t)(parent->dx * self->scale);
        t->dy = (int16_t)(parent->dy * self->scale);
        t->scale = (uint16_t)(parent->scale * self->scale);
        t->transpose_xy = parent->transpose_xy;
        t->mirror_x = parent->mirror_x;
        t->mirror_y = parent->mirror_y;
    }
    update_child_transforms(self);
}

uint32_t common_hal_displayio_group_get_scale(displayio_group_t *self) {
    return self->scale;
}

void common_hal_displayio_group_set_scale(displayio_group_t *self, uint32_t scale) {
    if (self->scale == scale) {
        return;
    }
    check_writable(self);
    // The absolute steps are the parent's steps times the group's scale, so dividing by the old
    // scale gives the parent's steps back exactly: dx -6 at scale 3 means -2, and a new scale of 4
    // makes it -8. This has to happen before self->scale is overwritten, and neither scale may be
    // zero.
    displayio_buffer_transform_t *t = &self->absolute_transform;
    // The origin stays where it is; only the steps grow or shrink.
    t->dx = (int16_t)(scale * (t->dx / (int16_t)self->scale));
    t->dy = (int16_t)(scale * (t->dy / (int16_t)self->scale));
    t->scale = (uint16_t)(scale * (t->scale / self->scale));
    self->scale = (uint16_t)scale;
    update_child_transforms(self);
}

ov_int_t common_hal_displayio_group_get_x(displayio_group_t *self) {
    return self->x;
}

void common_hal_displayio_group_set_x(displayio_group_t *self, ov_int_t x) {
    if (self->x == x) {
        return;
    }
    check_writable(self);
    displayio_buffer_transform_t *t = &self->absolute_transform;
    // The parent's transform is not kept, so the move is applied as a difference. With dx 6, scale
    // 3 and x going from 10 to 14, the parent's step is 2 and the absolute x grows by 2 * 4 = 8.
    // The old self->x is needed here and is replaced only afterwards.
    int16_t delta = (int16_t)(x - self->x);
    if (t->transpose_xy) {
        t->y = (uint16_t)(t->y + (t->dy / (int16_t)self->scale) * delta);
    } else {
        t->x = (uint16_t)(t->x + (t->dx / (int16_t)self->scale) * delta);
    }
    self->x = (int16_t)x;
    update_child_transforms(self);
}

ov_int_t common_hal_displayio_group_get_y(displayio_group_t *self) {
    return self->y;
}

void common_hal_displayio_group_set_y(displayio_group_t *self, ov_int_t y) {
    if (self->y == y) {
        return;
    }
    check_writable(self);
    displayio_buffer_transform_t *t = &self->absolute_transform;
    int16_t delta = (int16_t)(y - self->y);
    // The axes swap in the same way as in displayio_group_update_transform, so that moving a group
    // and attaching it again lead to the same origin.
    if (t->transpose_xy) {
        t->x = (uint16_t)(t->x + (t->dx / (int16_t)self->scale) * delta);
    } else {
        t->y = (uint16_t)(t->y + (t->dy / (int16_t)self->scale) * delta);
    }
    self->y = (int16_t)y;
    update_child_transforms(self);
}

// Tells every member that the group's visibility changed.
static void hide_members(displayio_group_t *self, bool hidden) {
    for (size_t i = 0; i < self->members->len; i++) {
        ov_obj_t layer = self->members->items[i];
        ov_obj_t draw_self;
        const displayio_draw_protocol_impl_t *draw = displayio_draw_protocol_get(layer, &draw_self);
        if (draw != nullptr) {
            // A layer with the draw protocol is not told the new state, only that it has become
            // dirty.
            draw->draw_set_dirty(draw_self);
            continue;
        }
        displayio_tilegrid_t *grid = displayio_tilegrid_native(layer);
        if (grid != nullptr) {
            displayio_tilegrid_set_hidden_by_parent(grid, hidden);
            continue;
        }
        displayio_group_t *group = group_cast(layer);
        if (group != nullptr) {
            displayio_group_set_hidden_by_parent(group, hidden);
        }
    }
}

bool common_hal_displayio_group_get_hidden(displayio_group_t *self) {
    return self->hidden;
}

void common_hal_displayio_group_set_hidden(displayio_group_t *self, bool hidden) {
    if (self->hidden == hidden) {
        return;
    }
    check_writable(self);
    self->hidden = hidden;
    // The parent already hides the members, so nothing changes for them now. The stored flag
    // counts once the parent is shown again.
    if (self->hidden_by_parent) {
        return;
    }
    hide_members(self, hidden);
}

void displayio_group_set_hidden_by_parent(displayio_group_t *self, bool hidden) {
    if (self->hidden_by_parent == hidden) {
        return;
    }
    self->hidden_by_parent = hidden;
    // The group's own flag already hides the members, and they stay hidden when the parent is
    // shown. Together with the matching test in the setter, this means that members hear of a
    // change only when the combined state of the two flags changes.
    if (self->hidden) {
        return;
    }
    hide_members(self, hidden);
}

// True when group is self or holds self somewhere below it: adding it would make a cycle.
static bool group_reaches(displayio_group_t *group, displayio_group_t *self) {
    if (group == self) {
        return true;
    }
    // Searches the subtree depth first, which ends because attach_layer lets no cycle form. If A
    // holds B, adding A to B finds B below A and is refused.
    for (size_t i = 0; i < group->members->len; i++) {
        displayio_group_t *member = group_cast(group->members->items[i]);
        if (member != nullptr && group_reaches(member, self)) {
            return true;
        }
    }
    return false;
}

// Every check runs before anything changes, so a refused layer leaves the group as it was.
static void attach_layer(displayio_group_t *self, ov_obj_t layer) {
    check_writable(self);
    ov_obj_t draw_self;
    const displayio_draw_protocol_impl_t *draw = displayio_draw_protocol_get(layer, &draw_self);
    if (draw != nullptr) {
        // One call both claims the layer and reports, by returning true, that it was already
        // taken.
        if (draw->draw_set_in_group(draw_self, true)) {
            ov_raise_ValueError(OV_ERROR_TEXT("Layer already in a group"));
        }
        draw->draw_update_transform(draw_self, &self->absolute_transform);
        return;
    }
    // A layer that joins a hidden group has to start out hidden, whichever of the two flags hides
    // the group.
    bool hidden = self->hidden || self->hidden_by_parent;
    displayio_tilegrid_t *grid = displayio_tilegrid_native(layer);
    if (grid != nullptr) {
        if (grid->in_group) {
            ov_raise_ValueError(OV_ERROR_TEXT("Layer already in a group"));
        }
        grid->in_group = true;
        displayio_tilegrid_update_transform(grid, &self->absolute_transform);
        displayio_tilegrid_set_hidden_by_parent(grid, hidden);
        return;
    }
    displayio_group_t *group = group_cast(layer);
    if (group != nullptr) {
        if (group->in_group) {
            ov_raise_ValueError(OV_ERROR_TEXT("Layer already in a group"));
        }
        // The in_group test alone does not prevent a cycle: a loose group at the top of the tree
        // has no parent, yet it may hold self further down.
        if (group_reaches(group, self)) {
            ov_raise_ValueError(OV_ERROR_TEXT("Group cannot contain itself"));
        }
        group->in_group = true;
        displayio_group_update_transform(group, &self->absolute_transform);
        displayio_group_set_hidden_by_parent(group, hidden);
        return;
    }
    ov_raise_ValueError(OV_ERROR_TEXT("Layer must be a Group or TileGrid subclass"));
}

// The layer leaves the group; what it last drew is kept in the group's dirty area to be erased.
static void detach_layer(displayio_group_t *self, ov_obj_t layer) {
    check_writable(self);
    displayio_area_t layer_area;
    bool rendered = false;
    ov_obj_t draw_self;
    const displayio_draw_protocol_impl_t *draw = displayio_draw_protocol_get(layer, &draw_self);
    if (draw != nullptr) {
        // The drawn area is read before the transform is withdrawn, while the layer still has its
        // place in the tree.
        rendered = draw->draw_get_dirty_area(draw_self, &layer_area);
        draw->draw_update_transform(draw_self, nullptr);
        draw->draw_set_in_group(draw_self, false);
    } else if (displayio_tilegrid_t *grid = displayio_tilegrid_native(layer)) {
        grid->in_group = false;
        rendered = displayio_tilegrid_get_previous_area(grid, &layer_area);
        displayio_tilegrid_update_transform(grid, nullptr);
    } else if (displayio_group_t *group = group_cast(layer)) {
        group->in_group = false;
        rendered = displayio_group_get_previous_area(group, &layer_area);
        displayio_group_update_transform(group, nullptr);
    }
    // A layer without a drawn area leaves nothing to erase, so no removal is recorded.
    if (!rendered) {
        return;
    }
    // While a removal is pending, the new area is joined to the stored one: taking away layers at
    // x 0 to 10 and x 20 to 30 leaves one area from 0 to 30. Without a pending removal the stored
    // rectangle is stale, and joining it would erase too much.
    if (self->item_removed) {
        displayio_area_union(&self->dirty_area, &layer_area, &self->dirty_area);
    } else {
        displayio_area_copy(&layer_area, &self->dirty_area);
    }
    self->item_removed = true;
}

void common_hal_displayio_group_insert(displayio_group_t *self, size_t index, ov_obj_t layer) {
    // Attaching can raise, so it comes before the list is touched.
    attach_layer(self, layer);
    ov_obj_t members = OV_OBJ_FROM_PTR(self->members);
    ov_obj_list_append(members, layer);
    // The pointer is read after the append, because growing the list may move its storage.
    ov_obj_t *items = self->members->items;
    size_t len = self->members->len;
    // Appending only made room; this opens the gap at index. With 3 members and index 1, the
    // length is now 4 and 4 - 1 - 1 = 2 entries move up. The index must not exceed the old length,
    // or the count would wrap around.
    memmove(items + index + 1, items + index, (len - 1 - index) * sizeof(ov_obj_t));
    items[index] = layer;
}

void common_hal_displayio_group_append(displayio_group_t *self, ov_obj_t layer) {
    common_hal_displayio_group_insert(self, self->members->len, layer);
}

size_t common_hal_displayio_group_get_len(displayio_group_t *self) {
    return self->members->len;
}

ov_obj_t common_hal_displayio_group_get(displayio_group_t *self, size_t index) {
    return self->members->items[index];
}

// Putting a layer back at the index it already holds raises, because it still counts as being in a
// group when attach_layer sees it.
void common_hal_displayio_group_set(displayio_group_t *self, size_t index, ov_obj_t layer) {
    // The new layer is checked and attached first, so a refused one leaves the old in place.
    attach_layer(self, layer);
    detach_layer(self, self->members->items[index]);
    self->members->items[index] = layer;
}

ov_obj_t common_hal_displayio_group_pop(displayio_group_t *self, size_t index) {
    // The layer is kept in a local, since closing the gap overwrites its slot. The index must be
    // below the length: with 4 members and index 1, 4 - 1 - 1 = 2 entries move down.
    ov_obj_t layer = self->members->items[index];
    detach_layer(self, layer);
    ov_obj_t *items = self->members->items;
    size_t len = self->members->len;
    memmove(items + index, items + index + 1, (len - 1 - index) * sizeof(ov_obj_t));
    ov_obj_list_set_len(OV_OBJ_FROM_PTR(self->members), len - 1);
    return layer;
}

ov_int_t common_hal_displayio_group_index(displayio_group_t *self, ov_obj_t layer) {
    for (size_t i = 0; i < self->members->len; i++) {
        // Identity is tested first, so ov_obj_equal runs only for a different object. The first
        // match counts, which means that remove may take out a layer that is merely equal to the
        // one given.
        if (self->members->items[i] == layer || ov_obj_equal(self->members->items[i], layer)) {
            return (ov_int_t)i;
        }
    }
    return -1;
}

void common_hal_displayio_group_remove(displayio_group_t *self, ov_obj_t layer) {
    ov_int_t index = common_hal_displayio_group_index(self, layer);
    if (index < 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("object not in sequence"));
    }
    common_hal_displayio_group_pop(self, (size_t)index);
}

// Joins the areas that the members report with any removal still waiting. When it returns false,
// area has not been written and must not be used.
bool displayio_group_get_previous_area(displayio_group_t *self, displayio_area_t *area) {
    bool found = false;
    displayio_area_t layer_area;
    for (size_t i = 0; i < self->members->len; i++) {
        ov_obj_t layer = self->members->items[i];
        bool has = false;
        ov_obj_t draw_self;
        const displayio_draw_protocol_impl_t *draw = displayio_draw_protocol_get(layer, &draw_self);
        if (draw != nullptr) {
            has = draw->draw_get_dirty_area(draw_self, &layer_area);
        } else if (displayio_tilegrid_t *grid = displayio_tilegrid_native(layer)) {
            has = displayio_tilegrid_get_previous_area(grid, &layer_area);
        } else if (displayio_group_t *group = group_cast(layer)) {
            has = displayio_group_get_previous_area(group, &layer_area);
        }
        if (!has) {
            continue;
        }
        // The first area is copied and not joined, because area holds nothing valid until found is
        // true.
        if (found) {
            displayio_area_union(area, &layer_area, area);
        } else {
            displayio_area_copy(&layer_area, area);
            found = true;
        }
    }
    // This hands the pending erasures of a nested group to its parent when the nested group itself
    // is removed; otherwise they would leave the tree together with it.
    if (self->item_removed) {
        if (found) {
            displayio_area_union(area, &self->dirty_area, area);
        } else {
            displayio_area_copy(&self->dirty_area, area);
            found = true;
        }
    }
    return found;
}

bool displayio_group_fill_area(displayio_group_t *self, const _displayio_colorspace_t *colorspace,
    const displayio_area_t *area, uint32_t *mask, uint32_t *buffer) {
    // There is no need to test hidden_by_parent here, since a hidden parent returns before it
    // reaches its members. Returning false lets the caller go on with the layers below.
    if (self->hidden) {
        return false;
    }
    // Top-most layer first; once one covers the rectangle, nothing below can show.
    for (size_t i = self->members->len; i-- > 0;) {
        ov_obj_t layer = self->members->items[i];
        ov_obj_t draw_self;
        const displayio_draw_protocol_impl_t *draw = displayio_draw_protocol_get(layer, &draw_self);
        bool covered = false;
        if (draw != nullptr) {
            covered = draw->draw_fill_area(draw_self, colorspace, area, mask, buffer);
        } else if (displayio_tilegrid_t *grid = displayio_tilegrid_native(layer)) {
            covered = displayio_tilegrid_fill_area(grid, colorspace, area, mask, buffer);
        } else if (displayio_group_t *group = group_cast(layer)) {
            covered = displayio_group_fill_area(group, colorspace, area, mask, buffer);
        }
        // One member has to report coverage by itself, as the results of several partly covering
        // members are not combined here; they share only the mask and buffer they are given.
        if (covered) {
            return true;
        }
    }
    return false;
}

displayio_area_t *displayio_group_get_refresh_areas(displayio_group_t *self, displayio_area_t *tail) {
    displayio_area_t *head = tail;
    if (self->item_removed) {
        // Links the group's own rectangle into the list without a copy, so it must stay unchanged
        // until the list has been used.
        self->dirty_area.next = tail;
        head = &self->dirty_area;
    }
    // Hidden groups are walked too: their tile grids report what must be erased.
    for (size_t i = self->members->len; i-- > 0;) {
        ov_obj_t layer = self->members->items[i];
        ov_obj_t draw_self;
        const displayio_draw_protocol_impl_t *draw = displayio_draw_protocol_get(layer, &draw_self);
        if (draw != nullptr) {
            // Each member receives the current head as its tail and returns the new head. Dropping
            // the returned value would lose the areas that the member added.
            head = draw->draw_get_refresh_areas(draw_self, head);
        } else if (displayio_tilegrid_t *grid = displayio_tilegrid_native(layer)) {
            // A tile grid that reports it was already rendered as hidden adds no area.
            if (!displayio_tilegrid_get_rendered_hidden(grid)) {
                head = displayio_tilegrid_get_refresh_areas(grid, head);
            }
        } else if (displayio_group_t *group = group_cast(layer)) {
            head = displayio_group_get_refresh_areas(group, head);
        }
    }
    return head;
}

void displayio_group_finish_refresh(displayio_group_t *self) {
    // Has to run after the collected areas have been used, since it gives up the pending removal.
    // Clearing the flag is enough: the next detach_layer with something to erase overwrites the
    // rectangle.
    self->item_removed = false;
    for (size_t i = self->members->len; i-- > 0;) {
        ov_obj_t layer = self->members->items[i];
        ov_obj_t draw_self;
        const displayio_draw_protocol_impl_t *draw = displayio_draw_protocol_get(layer, &draw_self);
        if (draw != nullptr) {
            draw->draw_finish_refresh(draw_self);
        } else if (displayio_tilegrid_t *grid = displayio_tilegrid_native(layer)) {
            displayio_tilegrid_finish_refresh(grid);
        } else if (displayio_group_t *group = group_cast(layer)) {
            displayio_group_finish_refresh(group);
        }
    }
}
