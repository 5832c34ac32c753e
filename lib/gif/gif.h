// A GIF87a/GIF89a decoder that plays an animation frame by frame from a seekable source and
// hands out each decoded line as palette indexes, with the frame's palette and transparency.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// The widest canvas the decoder takes (one line buffer of this many indexes).
#define GIF_MAX_WIDTH (320)

typedef enum {
    GIF_OK = 0,
    GIF_ERROR_READ = -1,      // the source's read or seek failed
    GIF_ERROR_FORMAT = -2,    // not a GIF, or a damaged one
    GIF_ERROR_TOO_WIDE = -3,  // canvas wider than GIF_MAX_WIDTH
} gif_result_t;

// Read up to len bytes at the current position: the count read (0 at the end), or < 0.
typedef int32_t (*gif_read_fn_t)(void *user, uint8_t *buf, int32_t len);
// Move to an absolute position: 0, or < 0 on failure.
typedef int32_t (*gif_seek_fn_t)(void *user, int32_t pos);

// One line to draw, in canvas coordinates; x + width may pass the canvas edge.
typedef struct {
    void *user;
    int16_t x, y;
    int16_t width;
    const uint8_t *pixels;       // width palette indexes
    const uint16_t *palette565;  // 256 RGB565 colours (entries past the table are black)
    const uint8_t *palette24;    // 256 RGB triples
    bool has_transparent;
    uint8_t transparent;
    bool first_line;             // first line drawn for this frame (the palette may be new)
} gif_draw_t;

typedef void (*gif_draw_fn_t)(gif_draw_t *draw);

typedef struct {
    int32_t frame_count;
    int32_t duration_ms;  // sum of the frames' delays
    int32_t min_delay_ms;
    int32_t max_delay_ms;
} gif_info_t;

typedef struct {
    void *user;
    gif_read_fn_t read;
    gif_seek_fn_t seek;
    // Buffered input.
    int32_t buf_start;  // source position of buf[0]
    int16_t buf_len, buf_pos;
    uint8_t buf[256];
    // Canvas.
    uint16_t width, height;
    uint8_t background;
    int32_t first_frame;  // position of the first block after the header and global table
    // The graphic control extension that applies to the next image.
    uint8_t gce_disposal;
    bool gce_has_transparent;
    uint8_t gce_transparent;
    uint16_t gce_delay;  // hundredths of a second
    // What the previous frame asked to be done with its area.
    uint8_t prev_disposal;
    int16_t prev_x, prev_y, prev_w, prev_h;
    uint16_t global_count;  // 0: no global table
    uint8_t global_palette[768];
    uint8_t palette[768];  // the frame's colours
    uint16_t palette565[256];
    // LZW decoding.
    uint16_t prefix[4096];
    uint8_t suffix[4096];
    uint8_t stack[4096];
    uint8_t line[GIF_MAX_WIDTH];
} gif_t;

// Reads the header and the global colour table.
gif_result_t gif_open(gif_t *gif, void *user, gif_read_fn_t read, gif_seek_fn_t seek);
// Walks every block once for the frame count and timing totals, then returns to the first
// frame. A file without any image is a format error.
gif_result_t gif_get_info(gif_t *gif, gif_info_t *info);
// Decodes the next frame (after the last one: the first again), calling draw for every line
// of it, first for the area the previous frame's disposal clears. *delay_ms is the frame's delay.
gif_result_t gif_next_frame(gif_t *gif, gif_draw_fn_t draw, void *draw_user, int32_t *delay_ms);
