// Scene-graph tests: scenes are built by Python code in a fresh interpreter, shown on a
// simulated panel (its rotation transform made as a display makes it) and rendered rectangle by
// rectangle through the same calls the refresh loop makes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "py/lexer.h"
#include "py/runtime.h"
#include "shared-bindings/displayio/Group.h"
#include "shared-bindings/displayio/__init__.h"
#include "tests/unit/vm_fixture.h"

extern const ov_obj_module_t ov_module_vectorio;
extern const ov_obj_module_t ov_module_tilepalettemapper;
// Reached only through the weak module table: named here so that the link keeps them.
[[gnu::used]] static const void *const scene_modules[] = {&ov_module_displayio, &ov_module_vectorio,
    &ov_module_tilepalettemapper};

// A panel: its native format and the transform from root-group to panel coordinates.
struct Panel {
    int width;   // panel pixels
    int height;
    _displayio_colorspace_t colorspace;
    displayio_buffer_transform_t transform;

    // width x height is the size seen after rotation, as a display is created.
    Panel(int logical_width, int logical_height, int rotation = 0, int depth = 16) : colorspace(), transform() {
        colorspace.depth = (uint8_t)depth;
        colorspace.grayscale_bit = (uint8_t)(depth < 8 ? 8 - depth : 0);
        colorspace.pixels_in_byte_share_row = true;
        bool transposed = rotation == 90 || rotation == 270;
        width = transposed ? logical_height : logical_width;
        height = transposed ? logical_width : logical_height;
        transform = {0, 0, 1, 1, 1, 0, 0, false, false, false};
        if (rotation == 180) {
            transform.mirror_x = transform.mirror_y = true;
        } else if (rotation == 270) {
            transform.transpose_xy = transform.mirror_y = true;
        } else if (rotation == 90) {
            transform.transpose_xy = transform.mirror_x = true;
        }
        if (transform.mirror_x) {
            transform.x = (uint16_t)width;
            transform.dx = -1;
        }
        if (transform.mirror_y) {
            transform.y = (uint16_t)height;
            transform.dy = -1;
        }
    }
};

// Pixels of one rendered rectangle, row-major, decoded from the native buffer.
struct Render {
    displayio_area_t area;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> bytes;  // the buffer as the panel would receive it
    bool covered;
    uint32_t at(int x, int y) const {  // panel coordinates
        return pixels[(size_t)(y - area.y1) * (area.x2 - area.x1) + (x - area.x1)];
    }
};

class SceneTest : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        globals_ = (ov_obj_dict_t *)OV_OBJ_TO_PTR(ov_obj_new_dict(8));
    }

    // Runs Python source in the test's namespace; an exception fails the test with its message.
    void run(const std::string &source) {
        nlr_buf_t nlr;
        if (nlr_push(&nlr) == 0) {
            ov_lexer_t *lex = ov_lexer_new_from_str_len(qstr_from_str("<scene>"), source.c_str(), source.size(), 0);
            ov_parse_compile_execute(lex, OV_PARSE_FILE_INPUT, globals_, globals_);
            nlr_pop();
        } else {
            std::string text;
            ov_print_t print = {&text, [](void *data, const char *str, size_t len) {
                ((std::string *)data)->append(str, len);
            }};
            ov_obj_print_exception(&print, (ov_obj_t)nlr.ret_val);
            ADD_FAILURE() << "Python code raised:\n" << text << "in:\n" << source;
        }
    }

    ov_obj_t get(const char *name) {
        ov_map_elem_t *e = ov_map_lookup(&globals_->map, OV_OBJ_NEW_QSTR(qstr_from_str(name)), OV_MAP_LOOKUP);
        return e != nullptr ? e->value : OV_OBJ_NULL;
    }

    displayio_group_t *group(const char *name) {
        ov_obj_t obj = get(name);
        if (obj == OV_OBJ_NULL) {
            // The scene failed to build (reported above); nothing to render.
            fprintf(stderr, "no group named %s\n", name);
            abort();
        }
        return native_group(obj);
    }

    // Makes the group the panel's root, as a display does.
    void show(const char *root, const Panel &panel) {
        displayio_group_update_transform(group(root), &panel.transform);
    }

    // Renders one panel rectangle the way the refresh loop does: zeroed buffer and mask.
    Render render(const char *root, const Panel &panel, displayio_area_t area) {
        Render r;
        r.area = area;
        int w = area.x2 - area.x1, h = area.y2 - area.y1;
        size_t n = (size_t)w * h;
        std::vector<uint32_t> buffer((n * panel.colorspace.depth + 31) / 32 + 1, 0);
        std::vector<uint32_t> mask(n / 32 + 1, 0);
        r.covered = displayio_group_fill_area(group(root), &panel.colorspace, &area, mask.data(), buffer.data());
        const uint8_t *bytes = (const uint8_t *)buffer.data();
        r.bytes.assign(bytes, bytes + (n * panel.colorspace.depth + 7) / 8);
        for (size_t k = 0; k < n; k++) {
            uint32_t p = 0;
            switch (panel.colorspace.depth) {
                case 32: p = buffer[k]; break;
                case 24: p = bytes[3 * k] | bytes[3 * k + 1] << 8 | bytes[3 * k + 2] << 16; break;
                case 16: p = ((const uint16_t *)bytes)[k]; break;
                case 8: p = bytes[k]; break;
                default: {
                    // Row packing, first pixel in the low bits (the decoding of the default panel).
                    int depth = panel.colorspace.depth, ppb = 8 / depth;
                    p = (bytes[k / ppb] >> ((k % ppb) * depth)) & ((1u << depth) - 1);
                }
            }
            r.pixels.push_back(p);
        }
        return r;
    }

    Render render_all(const char *root, const Panel &panel) {
        return render(root, panel, {0, 0, (int16_t)panel.width, (int16_t)panel.height, nullptr});
    }

    // The changed rectangles of the tree, as the refresh loop collects them.
    std::vector<std::string> refresh_areas(const char *root) {
        std::vector<std::string> out;
        for (const displayio_area_t *a = displayio_group_get_refresh_areas(group(root), nullptr); a != nullptr; a = a->next) {
            out.push_back(describe(*a));
        }
        return out;
    }

    void finish(const char *root) {
        displayio_group_finish_refresh(group(root));
    }

    static std::string describe(const displayio_area_t &a) {
        return "(" + std::to_string(a.x1) + "," + std::to_string(a.y1) + ")-(" + std::to_string(a.x2) + "," +
               std::to_string(a.y2) + ")";
    }

private:
    ov_obj_dict_t *globals_ = nullptr;
};
