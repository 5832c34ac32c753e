// A baseline JPEG decoder (sequential DCT, Huffman coding, 8-bit samples) that works in a fixed
// memory pool and hands out the image one MCU at a time as RGB565 pixels, optionally scaled
// down by 2, 4 or 8. Grayscale and YCbCr at 4:4:4, 4:2:2 and 4:2:0, with restart markers.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef enum {
    JDR_OK = 0,    // succeeded
    JDR_INTR = 1,  // the output function asked to stop
    JDR_INP = 2,   // the input ended or failed
    JDR_MEM1 = 3,  // the pool is too small for the image
    JDR_MEM2 = 4,  // the input buffer is too small
    JDR_PAR = 5,   // bad parameter
    JDR_FMT1 = 6,  // damaged data
    JDR_FMT2 = 7,  // valid but not supported (sample precision, component layout)
    JDR_FMT3 = 8,  // not baseline (progressive, lossless, arithmetic coding)
} JRESULT;

// A rectangle of the (scaled) image, bounds inclusive.
typedef struct {
    uint16_t left, right, top, bottom;
} JRECT;

typedef struct JDEC JDEC;

// Delivers up to n bytes into buf (or skips them when buf is null): the count done, 0 at the end.
typedef size_t (*jd_infunc_t)(JDEC *jd, uint8_t *buf, size_t n);
// Receives a block of RGB565 pixels (native byte order), rows packed: 0 stops the decoding.
typedef int (*jd_outfunc_t)(JDEC *jd, void *pixels, JRECT *rect);

#define JD_INPUT_BUFFER (512)

typedef struct {
    uint8_t id, h, v, tq;  // component id, sampling factors, quantisation table
    uint8_t td, ta;        // Huffman tables of its scan
    int32_t dc_pred;
} jd_component_t;

// A Huffman table in canonical form: codes of length l run from mincode[l] to maxcode[l].
typedef struct {
    int32_t maxcode[17];  // -1: no code of this length
    int16_t valoff[17];   // index in vals of a code c of length l: c + valoff[l]
    uint16_t count;
    uint8_t *vals;
} jd_huff_t;

struct JDEC {
    uint16_t width, height;  // of the full-size image
    void *device;
    // Memory pool.
    uint8_t *pool;
    size_t pool_left;
    // Input.
    jd_infunc_t infunc;
    uint8_t *inbuf;
    uint16_t in_pos, in_len;
    // Frame and scan.
    uint8_t ncomp;
    uint8_t mcu_w, mcu_h;  // in pixels: 8 or 16
    jd_component_t comp[3];
    uint16_t *qtable[4];   // 64 entries in zigzag order
    jd_huff_t *huff[2][4]; // [DC/AC][id]
    uint16_t restart_interval;
    // Entropy decoding.
    uint32_t bits;
    int8_t nbits;
    uint8_t marker;        // a marker met inside the entropy data, 0 when none
    bool input_failed;
    // Working buffers.
    int16_t *coef;         // one block of coefficients
    uint8_t *samples;      // one MCU: the Y blocks, then Cb and Cr
    uint16_t *out;         // one MCU of RGB565 pixels
};

// Reads the headers up to the start of the image data. The pool must stay valid until
// jd_decomp is done with it; 3500 bytes are enough for usual baseline files.
JRESULT jd_prepare(JDEC *jd, jd_infunc_t infunc, void *pool, size_t sz_pool, void *device);
// Decodes the image, calling outfunc once per MCU; scale 0-3 reduces by 2 to that power.
JRESULT jd_decomp(JDEC *jd, jd_outfunc_t outfunc, uint8_t scale);
