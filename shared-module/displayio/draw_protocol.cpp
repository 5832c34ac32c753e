// What the layers of a group share: the drawing-protocol lookup, and the store of one native
// pixel into a rendering buffer.
#include "shared-module/displayio/draw_protocol.h"

// Gives a group's layers two services. The lookup turns a layer into its table of drawing
// operations plus the object those take, or null when the layer is no heap object or its type
// lacks the protocol. The pixel store places one native pixel by depth: whole bytes are
// overwritten, while smaller pixels are merged into a byte shared with their neighbours.
const displayio_draw_protocol_impl_t *displayio_draw_protocol_get(ov_obj_t layer, ov_obj_t *draw_self) {
    if (!ov_obj_is_obj(layer)) {
        return nullptr;
    }
    const displayio_draw_protocol_t *proto = (const displayio_draw_protocol_t *)ov_proto_get(OV_QSTR_protocol_draw, layer);
    if (proto == nullptr) {
        return nullptr;
    }
    *draw_self = proto->draw_get_protocol_self(layer);
    return proto->draw_protocol_impl;
}

void displayio_store_native_pixel(const _displayio_colorspace_t *colorspace, const displayio_area_t *area,
    uint32_t *buffer, int32_t offset, uint32_t pixel) {
    uint8_t depth = colorspace->depth;
    switch (depth) {
        case 32:
            buffer[offset] = pixel;
            return;
        case 24: {
            uint8_t *p = (uint8_t *)buffer + 3 * offset;
            p[0] = (uint8_t)pixel;
            p[1] = (uint8_t)(pixel >> 8);
            p[2] = (uint8_t)(pixel >> 16);
            return;
        }
        case 16:
            ((uint16_t *)buffer)[offset] = (uint16_t)pixel;
            return;
        case 8:
            ((uint8_t *)buffer)[offset] = (uint8_t)pixel;
            return;
        case 1:
        case 2:
        case 4: {
            uint32_t ppb = 8u / depth;
            if (!colorspace->pixels_in_byte_share_row) {
                // Pixels that share a byte lie in one column: count down the columns.
                int32_t w = displayio_area_width(area);
                int32_t row = offset / w;
                int32_t col = offset % w;
                // With depth 1 and width 128, offset 1285 is row 10, column 5, and becomes (1 *
                // 128 + 5) * 8 + 2 = 1066, which is bit 2 of byte 133.
                offset = ((row / (int32_t)ppb) * w + col) * (int32_t)ppb + row % (int32_t)ppb;
            }
            uint32_t shift = ((uint32_t)offset % ppb) * depth;
            if (colorspace->reverse_pixels_in_byte) {
                // Mirrors the position inside the byte: at depth 2 the first pixel moves from
                // shift 0 to shift 6.
                shift = (ppb - 1) * depth - shift;
            }
            ((uint8_t *)buffer)[offset / (int32_t)ppb] |= (uint8_t)((pixel & ((1u << depth) - 1)) << shift);
            return;
        }
        default:
            return;
    }
}

