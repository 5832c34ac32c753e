// Baseline JPEG decoding: marker segments, Huffman tables, entropy-coded blocks, restart
// intervals, the inverse DCT and YCbCr to RGB565. Every length, table id, code and
// coefficient position read from the file is checked before it is used.
#include "lib/jpeg/jpeg.h"

#include <string.h>

// ---- pool and input -------------------------------------------------------------------------

// Blocks are aligned for pointers and 32-bit words alike.
#define POOL_ALIGN (sizeof(void *) > 4 ? sizeof(void *) : 4)

static void *pool_alloc(JDEC *jd, size_t n) {
    n = (n + POOL_ALIGN - 1) & ~(size_t)(POOL_ALIGN - 1);
    if (n > jd->pool_left) {
        return nullptr;
    }
    void *p = jd->pool;
    jd->pool += n;
    jd->pool_left -= n;
    return p;
}

// A byte of input, or -1 when the input has ended.
static int in_byte(JDEC *jd) {
    if (jd->in_pos >= jd->in_len) {
        size_t n = jd->infunc(jd, jd->inbuf, JD_INPUT_BUFFER);
        if (n == 0 || n > JD_INPUT_BUFFER) {
            jd->in_len = jd->in_pos = 0;
            jd->input_failed = true;
            return -1;
        }
        jd->in_len = (uint16_t)n;
        jd->in_pos = 0;
    }
    return jd->inbuf[jd->in_pos++];
}

static int in_u16(JDEC *jd) {
    int hi = in_byte(jd);
    int lo = in_byte(jd);
    return hi < 0 || lo < 0 ? -1 : (hi << 8) | lo;
}

// Skips n bytes: buffered ones first, then through the input function.
static bool in_skip(JDEC *jd, size_t n) {
    size_t buffered = (size_t)(jd->in_len - jd->in_pos);
    if (n <= buffered) {
        jd->in_pos = (uint16_t)(jd->in_pos + n);
        return true;
    }
    n -= buffered;
    jd->in_pos = jd->in_len = 0;
    while (n > 0) {
        size_t k = jd->infunc(jd, nullptr, n);
        if (k == 0 || k > n) {
            return false;
        }
        n -= k;
    }
    return true;
}

// ---- marker segments ------------------------------------------------------------------------

static const uint8_t zigzag[64] = {
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

static JRESULT read_dqt(JDEC *jd, int len) {
    while (len > 0) {
        int pq_tq = in_byte(jd);
        if (pq_tq < 0) {
            return JDR_INP;
        }
        int pq = pq_tq >> 4, tq = pq_tq & 15;
        int size = 1 + 64 * (pq ? 2 : 1);
        if (pq > 1 || tq > 3 || len < size) {
            return JDR_FMT1;
        }
        if (jd->qtable[tq] == nullptr) {
            jd->qtable[tq] = (uint16_t *)pool_alloc(jd, 64 * sizeof(uint16_t));
            if (jd->qtable[tq] == nullptr) {
                return JDR_MEM1;
            }
        }
        for (int k = 0; k < 64; k++) {
            int v = pq ? in_u16(jd) : in_byte(jd);
            if (v < 0) {
                return JDR_INP;
            }
            jd->qtable[tq][k] = (uint16_t)v;
        }
        len -= size;
    }
    return len == 0 ? JDR_OK : JDR_FMT1;
}

static JRESULT read_dht(JDEC *jd, int len) {
    while (len > 0) {
        uint8_t head[17];
        for (int i = 0; i < 17; i++) {
            int c = in_byte(jd);
            if (c < 0) {
                return JDR_INP;
            }
            head[i] = (uint8_t)c;
        }
        int tc = head[0] >> 4, th = head[0] & 15;
        if (tc > 1 || th > 3) {
            return JDR_FMT1;
        }
        int total = 0;
        for (int i = 1; i <= 16; i++) {
            total += head[i];
        }
        if (total > 256 || len < 17 + total) {
            return JDR_FMT1;
        }
        jd_huff_t *t = jd->huff[tc][th];
        if (t == nullptr || t->count < total) {
            t = (jd_huff_t *)pool_alloc(jd, sizeof(jd_huff_t));
            uint8_t *vals = t ? (uint8_t *)pool_alloc(jd, total ? (size_t)total : 1) : nullptr;
            if (vals == nullptr) {
                return JDR_MEM1;
            }
            t->vals = vals;
            jd->huff[tc][th] = t;
        }
        t->count = (uint16_t)total;
        for (int i = 0; i < total; i++) {
            int c = in_byte(jd);
            if (c < 0) {
                return JDR_INP;
            }
            t->vals[i] = (uint8_t)c;
        }
        // Canonical codes: each length's codes follow the previous length's, doubled.
        int32_t code = 0;
        int k = 0;
        for (int l = 1; l <= 16; l++) {
            int n = head[l];
            if (n == 0) {
                t->maxcode[l] = -1;
                t->valoff[l] = 0;
            } else {
                t->valoff[l] = (int16_t)(k - code);
                code += n;
                if (code > (1 << l)) {
                    return JDR_FMT1;  // more codes than the length can hold
                }
                t->maxcode[l] = code - 1;
                k += n;
            }
            code <<= 1;
        }
        len -= 17 + total;
    }
    return len == 0 ? JDR_OK : JDR_FMT1;
}

static JRESULT read_sof(JDEC *jd, int len) {
    uint8_t h[6];
    if (len < 6) {
        return JDR_FMT1;
    }
    for (int i = 0; i < 6; i++) {
        int c = in_byte(jd);
        if (c < 0) {
            return JDR_INP;
        }
        h[i] = (uint8_t)c;
    }
    if (h[0] != 8) {
        return JDR_FMT2;  // 12-bit samples
    }
    jd->height = (uint16_t)((h[1] << 8) | h[2]);
    jd->width = (uint16_t)((h[3] << 8) | h[4]);
    int n = h[5];
    if (jd->width == 0 || jd->height == 0) {
        return JDR_FMT2;  // the height may come later in a DNL marker: not supported
    }
    if (n != 1 && n != 3) {
        return JDR_FMT2;
    }
    if (len != 6 + 3 * n) {
        return JDR_FMT1;
    }
    jd->ncomp = (uint8_t)n;
    for (int i = 0; i < n; i++) {
        uint8_t c[3];
        for (int j = 0; j < 3; j++) {
            int b = in_byte(jd);
            if (b < 0) {
                return JDR_INP;
            }
            c[j] = (uint8_t)b;
        }
        jd->comp[i].id = c[0];
        jd->comp[i].h = c[1] >> 4;
        jd->comp[i].v = c[1] & 15;
        jd->comp[i].tq = c[2];
        if (jd->comp[i].h < 1 || jd->comp[i].h > 4 || jd->comp[i].v < 1 || jd->comp[i].v > 4 || c[2] > 3) {
            return JDR_FMT1;
        }
    }
    if (n == 1) {
        // A single component is coded block by block, whatever its sampling factors say.
        jd->comp[0].h = jd->comp[0].v = 1;
        jd->mcu_w = jd->mcu_h = 8;
        return JDR_OK;
    }
    if (jd->comp[1].h != 1 || jd->comp[1].v != 1 || jd->comp[2].h != 1 || jd->comp[2].v != 1) {
        return JDR_FMT2;
    }
    int hy = jd->comp[0].h, vy = jd->comp[0].v;
    if (!((hy == 1 && vy == 1) || (hy == 2 && vy == 1) || (hy == 2 && vy == 2))) {
        return JDR_FMT2;  // only 4:4:4, 4:2:2 and 4:2:0
    }
    jd->mcu_w = (uint8_t)(8 * hy);
    jd->mcu_h = (uint8_t)(8 * vy);
    return JDR_OK;
}

static JRESULT read_sos(JDEC *jd, int len) {
    int ns = in_byte(jd);
    if (ns < 0) {
        return JDR_INP;
    }
    if (jd->ncomp == 0) {
        return JDR_FMT1;  // no frame header yet
    }
    if (ns != jd->ncomp) {
        return JDR_FMT3;  // several scans: not baseline as this decoder takes it
    }
    if (len != 4 + 2 * ns) {
        return JDR_FMT1;
    }
    for (int i = 0; i < ns; i++) {
        int id = in_byte(jd), tables = in_byte(jd);
        if (id < 0 || tables < 0) {
            return JDR_INP;
        }
        if (id != jd->comp[i].id) {
            return JDR_FMT1;
        }
        jd->comp[i].td = (uint8_t)(tables >> 4);
        jd->comp[i].ta = (uint8_t)(tables & 15);
        if (jd->comp[i].td > 3 || jd->comp[i].ta > 3 || jd->huff[0][jd->comp[i].td] == nullptr
            || jd->huff[1][jd->comp[i].ta] == nullptr || jd->qtable[jd->comp[i].tq] == nullptr) {
            return JDR_FMT1;
        }
    }
    int ss = in_byte(jd), se = in_byte(jd), a = in_byte(jd);
    if (ss < 0 || se < 0 || a < 0) {
        return JDR_INP;
    }
    if (ss != 0 || se != 63 || a != 0) {
        return JDR_FMT3;
    }
    return JDR_OK;
}

JRESULT jd_prepare(JDEC *jd, jd_infunc_t infunc, void *pool, size_t sz_pool, void *device) {
    if (jd == nullptr || infunc == nullptr || pool == nullptr) {
        return JDR_PAR;
    }
    memset(jd, 0, sizeof(*jd));
    jd->device = device;
    jd->infunc = infunc;
    jd->pool = (uint8_t *)pool;
    jd->pool_left = sz_pool;
    // The pool's start may not be aligned.
    size_t mis = (uintptr_t)jd->pool & (POOL_ALIGN - 1);
    if (mis) {
        if (jd->pool_left < POOL_ALIGN - mis) {
            return JDR_MEM1;
        }
        jd->pool += POOL_ALIGN - mis;
        jd->pool_left -= POOL_ALIGN - mis;
    }
    jd->inbuf = (uint8_t *)pool_alloc(jd, JD_INPUT_BUFFER);
    if (jd->inbuf == nullptr) {
        return JDR_MEM1;
    }
    if (in_byte(jd) != 0xFF || in_byte(jd) != 0xD8) {
        return jd->input_failed ? JDR_INP : JDR_FMT1;
    }
    for (;;) {
        int c = in_byte(jd);
        if (c < 0) {
            return JDR_INP;
        }
        if (c != 0xFF) {
            return JDR_FMT1;
        }
        int m;
        do {
            m = in_byte(jd);  // fill bytes may repeat 0xFF
        } while (m == 0xFF);
        if (m < 0) {
            return JDR_INP;
        }
        if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
            continue;  // markers without a segment
        }
        if (m == 0xD9) {
            return JDR_FMT1;  // the image ended before its data
        }
        int len = in_u16(jd);
        if (len < 0) {
            return JDR_INP;
        }
        if (len < 2) {
            return JDR_FMT1;
        }
        len -= 2;
        JRESULT r = JDR_OK;
        switch (m) {
            case 0xC0:  // baseline
            case 0xC1:  // extended sequential, Huffman: the same coding with 8-bit samples
                r = read_sof(jd, len);
                break;
            case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC9: case 0xCA:
            case 0xCB: case 0xCD: case 0xCE: case 0xCF:
                return JDR_FMT3;
            case 0xC4:
                r = read_dht(jd, len);
                break;
            case 0xDB:
                r = read_dqt(jd, len);
                break;
            case 0xDD: {
                if (len != 2) {
                    return JDR_FMT1;
                }
                int ri = in_u16(jd);
                if (ri < 0) {
                    return JDR_INP;
                }
                jd->restart_interval = (uint16_t)ri;
                break;
            }
            case 0xDA:
                r = read_sos(jd, len);
                if (r != JDR_OK) {
                    return r;
                }
                goto scan;
            default:
                if (!in_skip(jd, (size_t)len)) {
                    return JDR_INP;
                }
                break;
        }
        if (r != JDR_OK) {
            return r;
        }
    }
scan: {
        int blocks = jd->ncomp == 1 ? 1 : (jd->mcu_w / 8) * (jd->mcu_h / 8) + 2;
        jd->coef = (int16_t *)pool_alloc(jd, 64 * sizeof(int16_t));
        jd->samples = (uint8_t *)pool_alloc(jd, (size_t)blocks * 64);
        jd->out = (uint16_t *)pool_alloc(jd, (size_t)jd->mcu_w * jd->mcu_h * sizeof(uint16_t));
        if (jd->coef == nullptr || jd->samples == nullptr || jd->out == nullptr) {
            return JDR_MEM1;
        }
    }
    return JDR_OK;
}

// ---- entropy-coded data ---------------------------------------------------------------------

// Tops the bit buffer up to at least 25 bits. After a marker (or the end of input) zeros are
// fed: a damaged stream then decodes to something, and the marker is dealt with at the next
// restart or at the end.
static void fill_bits(JDEC *jd) {
    while (jd->nbits <= 24) {
        int b = 0;
        if (jd->marker == 0) {
            b = in_byte(jd);
            if (b < 0) {
                jd->marker = 0xD9;
                b = 0;
            } else if (b == 0xFF) {
                int b2;
                do {
                    b2 = in_byte(jd);
                } while (b2 == 0xFF);
                if (b2 == 0) {
                    b = 0xFF;  // a stuffed data byte
                } else {
                    jd->marker = b2 < 0 ? 0xD9 : (uint8_t)b2;
                    b = 0;
                }
            }
        }
        jd->bits |= (uint32_t)b << (24 - jd->nbits);
        jd->nbits = (int8_t)(jd->nbits + 8);
    }
}

static inline int get_bits(JDEC *jd, int n) {
    if (n == 0) {
        return 0;
    }
    if (jd->nbits < n) {
        fill_bits(jd);
    }
    int v = (int)(jd->bits >> (32 - n));
    jd->bits <<= n;
    jd->nbits = (int8_t)(jd->nbits - n);
    return v;
}

// A symbol, or -1 for a bit pattern that is no code of the table.
static int decode_symbol(JDEC *jd, const jd_huff_t *t) {
    if (jd->nbits < 16) {
        fill_bits(jd);
    }
    int32_t code = 0;
    for (int l = 1; l <= 16; l++) {
        code = (code << 1) | (int32_t)(jd->bits >> 31);
        jd->bits <<= 1;
        jd->nbits--;
        if (code <= t->maxcode[l]) {
            int k = code + t->valoff[l];
            return k >= 0 && k < t->count ? t->vals[k] : -1;
        }
    }
    return -1;
}

static inline int extend(int v, int s) {
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

static inline int16_t clamp_coef(int32_t v) {
    // Coefficients of 8-bit samples stay well within this; the limit keeps the IDCT's sums in range.
    return (int16_t)(v < -16383 ? -16383 : v > 16383 ? 16383 : v);
}

static JRESULT decode_block(JDEC *jd, jd_component_t *c) {
    int16_t *coef = jd->coef;
    const uint16_t *q = jd->qtable[c->tq];
    memset(coef, 0, 64 * sizeof(int16_t));
    int s = decode_symbol(jd, jd->huff[0][c->td]);
    if (s < 0 || s > 11) {
        return JDR_FMT1;
    }
    int diff = s ? extend(get_bits(jd, s), s) : 0;
    c->dc_pred += diff;
    // Predictions of a damaged file could grow without limit: keep them in range.
    if (c->dc_pred > 65535 || c->dc_pred < -65535) {
        c->dc_pred = c->dc_pred > 0 ? 65535 : -65535;
    }
    coef[0] = clamp_coef(c->dc_pred * (int32_t)q[0]);
    const jd_huff_t *ac = jd->huff[1][c->ta];
    for (int k = 1; k < 64;) {
        int rs = decode_symbol(jd, ac);
        if (rs < 0) {
            return JDR_FMT1;
        }
        int r = rs >> 4, size = rs & 15;
        if (size == 0) {
            if (r != 15) {
                break;  // end of block
            }
            k += 16;
            continue;
        }
        k += r;
        if (k > 63) {
            return JDR_FMT1;
        }
        coef[zigzag[k]] = clamp_coef((int32_t)extend(get_bits(jd, size), size) * (int32_t)q[k]);
        k++;
    }
    return JDR_OK;
}

// Past a restart interval: the next marker must be a restart; predictions start again.
static JRESULT restart(JDEC *jd) {
    jd->bits = 0;
    jd->nbits = 0;
    if (jd->marker == 0) {
        // Find the marker: skip what is left of the interval's data.
        for (;;) {
            int b = in_byte(jd);
            if (b < 0) {
                return JDR_INP;
            }
            if (b != 0xFF) {
                continue;
            }
            do {
                b = in_byte(jd);
            } while (b == 0xFF);
            if (b < 0) {
                return JDR_INP;
            }
            if (b != 0) {
                jd->marker = (uint8_t)b;
                break;
            }
        }
    }
    if (jd->marker < 0xD0 || jd->marker > 0xD7) {
        return jd->input_failed ? JDR_INP : JDR_FMT1;
    }
    jd->marker = 0;
    for (int i = 0; i < jd->ncomp; i++) {
        jd->comp[i].dc_pred = 0;
    }
    return JDR_OK;
}

// ---- inverse DCT and colour -----------------------------------------------------------------

// c[u][x] = round(8192 * C(u) * cos((2x + 1) u pi / 16)), C(0) = 1/sqrt(2), else 1.
static const int16_t idct_c[8][8] = {
    {5793, 5793, 5793, 5793, 5793, 5793, 5793, 5793},
    {8035, 6811, 4551, 1598, -1598, -4551, -6811, -8035},
    {7568, 3135, -3135, -7568, -7568, -3135, 3135, 7568},
    {6811, -1598, -8035, -4551, 4551, 8035, 1598, -6811},
    {5793, -5793, -5793, 5793, 5793, -5793, -5793, 5793},
    {4551, -8035, 1598, 6811, -6811, -1598, 8035, -4551},
    {3135, -7568, 7568, -3135, -3135, 7568, -7568, 3135},
    {1598, -4551, 6811, -8035, 8035, -6811, 4551, -1598},
};

// Coefficients (natural order) to 64 samples, level-shifted and limited to 0-255.
static void idct_block(const int16_t *coef, uint8_t *out, int stride) {
    int32_t g[64];
    // Rows: g[v][x] = 2 * sum over u of C(u) cos(..) F[v][u], to one fractional bit.
    for (int v = 0; v < 8; v++) {
        const int16_t *f = coef + 8 * v;
        bool ac = false;
        for (int u = 1; u < 8; u++) {
            ac |= f[u] != 0;
        }
        for (int x = 0; x < 8; x++) {
            int32_t sum = 0;
            if (ac) {
                for (int u = 0; u < 8; u++) {
                    sum += idct_c[u][x] * f[u];
                }
            } else {
                sum = idct_c[0][x] * f[0];
            }
            sum = (sum + 2048) >> 12;
            g[8 * v + x] = sum < -32767 ? -32767 : sum > 32767 ? 32767 : sum;
        }
    }
    // Columns: the sum is 2^16 times the sample.
    for (int x = 0; x < 8; x++) {
        for (int y = 0; y < 8; y++) {
            int32_t sum = 0;
            for (int v = 0; v < 8; v++) {
                sum += idct_c[v][y] * g[8 * v + x];
            }
            int32_t s = ((sum + 32768) >> 16) + 128;
            out[y * stride + x] = (uint8_t)(s < 0 ? 0 : s > 255 ? 255 : s);
        }
    }
}

static inline int clamp255(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Adds the RGB colour of one YCbCr sample to the sums.
static inline void add_rgb(int y, int cb, int cr, int *r, int *g, int *b) {
    cb -= 128;
    cr -= 128;
    *r += clamp255(y + ((91881 * cr + 32768) >> 16));
    *g += clamp255(y - ((22554 * cb + 46802 * cr - 32768) >> 16));
    *b += clamp255(y + ((116130 * cb + 32768) >> 16));
}

// Decodes one MCU into jd->samples: the luma (or gray) plane of mcu_w x mcu_h, then an 8 x 8
// plane each for Cb and Cr.
static JRESULT decode_mcu(JDEC *jd) {
    jd_component_t *y = &jd->comp[0];
    int w = jd->mcu_w;
    for (int by = 0; by < jd->mcu_h / 8; by++) {
        for (int bx = 0; bx < w / 8; bx++) {
            JRESULT r = decode_block(jd, y);
            if (r != JDR_OK) {
                return r;
            }
            idct_block(jd->coef, jd->samples + by * 8 * w + bx * 8, w);
        }
    }
    uint8_t *chroma = jd->samples + w * jd->mcu_h;
    for (int i = 1; i < jd->ncomp; i++) {
        JRESULT r = decode_block(jd, &jd->comp[i]);
        if (r != JDR_OK) {
            return r;
        }
        idct_block(jd->coef, chroma + 64 * (i - 1), 8);
    }
    return JDR_OK;
}

// The MCU's pixels at 1 / 2^scale: each output pixel is the mean colour of its 2^scale square
// of pixels (a chroma sample covers mcu / 8 pixels each way).
static void convert_mcu(JDEC *jd, int scale, int ow, int oh) {
    int w = jd->mcu_w;
    int n = 1 << scale;
    int sx = w / 8, sy = jd->mcu_h / 8;
    const uint8_t *luma = jd->samples;
    const uint8_t *cb = jd->samples + w * jd->mcu_h, *cr = cb + 64;
    uint16_t *out = jd->out;
    int area = n * n, half = area / 2;
    for (int oy = 0; oy < oh; oy++) {
        for (int ox = 0; ox < ow; ox++) {
            int x0 = ox * n, y0 = oy * n;
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < n; j++) {
                for (int i = 0; i < n; i++) {
                    int lx = x0 + i, ly = y0 + j;
                    int yv = luma[ly * w + lx];
                    if (jd->ncomp == 3) {
                        int ci = (ly / sy) * 8 + lx / sx;
                        add_rgb(yv, cb[ci], cr[ci], &r, &g, &b);
                    } else {
                        r += yv;
                    }
                }
            }
            r = (r + half) / area;
            if (jd->ncomp == 3) {
                g = (g + half) / area;
                b = (b + half) / area;
            } else {
                g = b = r;
            }
            *out++ = (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
        }
    }
}

JRESULT jd_decomp(JDEC *jd, jd_outfunc_t outfunc, uint8_t scale) {
    if (jd == nullptr || outfunc == nullptr || scale > 3 || jd->out == nullptr) {
        return JDR_PAR;
    }
    int mw = jd->mcu_w, mh = jd->mcu_h;
    int cols = (jd->width + mw - 1) / mw, rows = (jd->height + mh - 1) / mh;
    // The scaled image: a partial MCU at the edge keeps what of it lies inside.
    int sw = (jd->width + (1 << scale) - 1) >> scale, sh = (jd->height + (1 << scale) - 1) >> scale;
    int bw = mw >> scale, bh = mh >> scale;
    for (int i = 0; i < jd->ncomp; i++) {
        jd->comp[i].dc_pred = 0;
    }
    jd->bits = 0;
    jd->nbits = 0;
    jd->marker = 0;
    uint32_t mcus = 0;
    for (int my = 0; my < rows; my++) {
        for (int mx = 0; mx < cols; mx++) {
            if (jd->restart_interval && mcus > 0 && mcus % jd->restart_interval == 0) {
                JRESULT r = restart(jd);
                if (r != JDR_OK) {
                    return r;
                }
            }
            JRESULT r = decode_mcu(jd);
            if (r != JDR_OK) {
                return jd->input_failed ? JDR_INP : r;
            }
            mcus++;
            int left = mx * bw, top = my * bh;
            int right = left + bw < sw ? left + bw : sw;
            int bottom = top + bh < sh ? top + bh : sh;
            int ow = right - left, oh = bottom - top;
            convert_mcu(jd, scale, ow, oh);
            JRECT rect = {(uint16_t)left, (uint16_t)(right - 1), (uint16_t)top, (uint16_t)(bottom - 1)};
            if (!outfunc(jd, jd->out, &rect)) {
                return JDR_INTR;
            }
        }
    }
    return jd->input_failed ? JDR_INP : JDR_OK;
}
