// Interned strings: the built-in pools generated at build time and the run-time pools in the
// heap, searched newest first.
#include "py/qstr.h"

#include "py/gc.h"
#include "py/objexcept.h"
#include "py/ovstate.h"

#include "genhdr/qstrpools.generated.h"

static_assert(offsetof(qstr_pool_t, qstrs) == offsetof(decltype(ov_qstr_static_pool), qstrs), "pool layout");

static_assert(OV_QSTRnumber_of < (1u << 19), "qstr ids must fit the object word");

size_t qstr_compute_hash(const byte *data, size_t len) {
    uint32_t hash = 5381;
    for (const byte *top = data + len; data < top; data++) {
        hash = (hash * 33) ^ *data;
    }
    hash &= 0xff;
    if (hash == 0) {
        hash = 1;
    }
    return hash;
}

// One bit per (hash, length) class of the strings in the unsorted pools (the first built-in
// pool and every run-time pool): most texts that are not interned, as new strings are looked
// up at creation, are turned away by one bit instead of a walk through those pools.
#define UNSORTED_CLASSES (2048)
static uint8_t unsorted_classes[UNSORTED_CLASSES / 8];

static inline size_t text_class(size_t hash, size_t len) {
    return (hash ^ (len * 97)) & (UNSORTED_CLASSES - 1);
}

static void note_unsorted(size_t hash, size_t len) {
    size_t c = text_class(hash, len);
    unsorted_classes[c / 8] |= (uint8_t)(1 << (c % 8));
}

void qstr_init(void) {
    OV_STATE_VM(last_pool) = OV_QSTR_CONST_POOL;
    OV_STATE_VM(qstr_last_chunk) = NULL;
    OV_STATE_VM(qstr_last_alloc) = 0;
    OV_STATE_VM(qstr_last_used) = 0;
    memset(unsorted_classes, 0, sizeof(unsorted_classes));
    for (const qstr_pool_t *pool = OV_QSTR_CONST_POOL; pool != NULL; pool = pool->prev) {
        if (!pool->is_sorted) {
            for (size_t i = 0; i < pool->len; i++) {
                note_unsorted(pool->hashes[i], pool->lengths[i]);
            }
        }
    }
}

void qstr_reset(void) {
    qstr_init();
}

static const qstr_pool_t *find_qstr(qstr *q) {
    // A built-in name needs no walk down the chain of run-time pools.
    const qstr_pool_t *pool = *q < OV_QSTRnumber_of ? OV_QSTR_CONST_POOL : OV_STATE_VM(last_pool);
    if (pool == NULL) {
        pool = OV_QSTR_CONST_POOL;
    }
    while (*q < pool->total_prev_len) {
        pool = pool->prev;
    }
    *q -= pool->total_prev_len;
    return pool;
}

qstr qstr_find_strn(const char *str, size_t str_len) {
    if (str_len == 0) {
        return OV_QSTR_;
    }
    if (str_len > OV_QSTRING_MAX_LEN) {
        return 0;  // longer than any interned string can be
    }
    size_t str_hash = qstr_compute_hash((const byte *)str, str_len);
    size_t c = text_class(str_hash, str_len);
    bool maybe_unsorted = (unsorted_classes[c / 8] >> (c % 8)) & 1;
    const qstr_pool_t *pool = OV_STATE_VM(last_pool);
    if (pool == NULL) {
        pool = OV_QSTR_CONST_POOL;
    }
    for (; pool != NULL; pool = pool->prev) {
        if (pool->len == 0 || (!pool->is_sorted && !maybe_unsorted)) {
            continue;
        }
        size_t low = 0;
        size_t high = pool->len - 1;
        if (pool->is_sorted) {
            while (high != low && high - low != 1) {
                size_t mid = (low + high) / 2;
                if (strncmp(str, pool->qstrs[mid], str_len) > 0) {
                    low = mid;
                } else {
                    high = mid;
                }
            }
        }
        for (size_t at = low; at <= high; at++) {
            if (pool->hashes[at] == str_hash && pool->lengths[at] == str_len
                && memcmp(pool->qstrs[at], str, str_len) == 0) {
                return pool->total_prev_len + at;
            }
        }
    }
    return 0;
}

qstr qstr_from_str(const char *str) {
    return qstr_from_strn(str, strlen(str));
}

// Room for n bytes of text: the current chunk, grown in place if it can be, else a new one.
static char *qstr_reserve_text(size_t n) {
    char *chunk = OV_STATE_VM(qstr_last_chunk);
    if (chunk != NULL && OV_STATE_VM(qstr_last_used) + n > OV_STATE_VM(qstr_last_alloc)) {
        size_t grown = OV_STATE_VM(qstr_last_alloc) + n;
        if (m_realloc_maybe(chunk, grown, false) != NULL) {
            OV_STATE_VM(qstr_last_alloc) = grown;
        } else {
            // Give the unused tail back and start a new chunk.
            m_realloc_maybe(chunk, OV_STATE_VM(qstr_last_used), false);
            OV_STATE_VM(qstr_last_chunk) = chunk = NULL;
        }
    }
    if (chunk == NULL) {
        size_t al = OV_MAX(n, (size_t)OV_QCHUNK_MIN);
        chunk = (char *)gc_alloc(al, GC_ALLOC_FLAG_DO_NOT_COLLECT | GC_ALLOC_FLAG_NO_COLLECTION);
        if (chunk == NULL) {
            al = n;
            chunk = (char *)gc_alloc(al, GC_ALLOC_FLAG_DO_NOT_COLLECT | GC_ALLOC_FLAG_NO_COLLECTION);
            if (chunk == NULL) {
                m_malloc_fail(n);
            }
        }
        OV_STATE_VM(qstr_last_chunk) = chunk;
        OV_STATE_VM(qstr_last_alloc) = al;
        OV_STATE_VM(qstr_last_used) = 0;
    }
    char *p = chunk + OV_STATE_VM(qstr_last_used);
    OV_STATE_VM(qstr_last_used) += n;
    return p;
}

qstr qstr_from_strn(const char *str, size_t len) {
    qstr q = qstr_find_strn(str, len);
    if (q != 0) {
        return q;
    }
    if (len > OV_QSTRING_MAX_LEN) {
        ov_raise_msg(&ov_type_RuntimeError, OV_ERROR_TEXT("name too long"));
    }
    char *text = qstr_reserve_text(len + 1);
    memcpy(text, str, len);
    text[len] = '\0';
    size_t hash = qstr_compute_hash((const byte *)text, len);

    qstr_pool_t *pool = (qstr_pool_t *)OV_STATE_VM(last_pool);
    if (pool->len >= pool->alloc) {
        size_t new_alloc = pool->alloc * 2;
        // Scanned by the collector: the text pointers keep the chunks alive and `prev` the
        // older pools.
        qstr_pool_t *np = (qstr_pool_t *)m_malloc_maybe(
            sizeof(qstr_pool_t) + (sizeof(const char *) + sizeof(qstr_hash_t) + sizeof(qstr_len_t)) * new_alloc);
        if (np == NULL) {
            // The text just copied is no longer referenced; don't reuse its chunk.
            OV_STATE_VM(qstr_last_chunk) = NULL;
            m_malloc_fail(new_alloc);
        }
        pool = (qstr_pool_t *)OV_STATE_VM(last_pool);  // unchanged: allocation does not intern
        np->hashes = (qstr_hash_t *)(np->qstrs + new_alloc);
        np->lengths = (qstr_len_t *)(np->hashes + new_alloc);
        np->prev = pool;
        np->total_prev_len = pool->total_prev_len + pool->len;
        np->is_sorted = 0;
        np->alloc = new_alloc;
        np->len = 0;
        OV_STATE_VM(last_pool) = np;
        pool = np;
    }
    size_t at = pool->len;
    note_unsorted(hash, len);
    pool->hashes[at] = (qstr_hash_t)hash;
    pool->lengths[at] = (qstr_len_t)len;
    pool->qstrs[at] = text;
    pool->len++;
    return pool->total_prev_len + at;
}

size_t qstr_hash(qstr q) {
    const qstr_pool_t *pool = find_qstr(&q);
    return pool->hashes[q];
}

size_t qstr_len(qstr q) {
    const qstr_pool_t *pool = find_qstr(&q);
    return pool->lengths[q];
}

const char *qstr_str(qstr q) {
    const qstr_pool_t *pool = find_qstr(&q);
    return pool->qstrs[q];
}

const byte *qstr_data(qstr q, size_t *len) {
    const qstr_pool_t *pool = find_qstr(&q);
    *len = pool->lengths[q];
    return (const byte *)pool->qstrs[q];
}

void qstr_pool_info(size_t *n_pool, size_t *n_qstr, size_t *n_str_data_bytes, size_t *n_total_bytes) {
    *n_pool = 0;
    *n_qstr = 0;
    *n_str_data_bytes = 0;
    *n_total_bytes = 0;
    for (const qstr_pool_t *pool = OV_STATE_VM(last_pool); pool != NULL && pool != OV_QSTR_CONST_POOL;
         pool = pool->prev) {
        *n_pool += 1;
        *n_qstr += pool->len;
        for (size_t i = 0; i < pool->len; i++) {
            *n_str_data_bytes += pool->lengths[i] + 1;
        }
        *n_total_bytes += gc_nbytes(pool);
    }
    *n_total_bytes += *n_str_data_bytes;
}
