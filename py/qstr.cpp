// Interned strings: the built-in pools generated at build time, the run-time pools in the
// heap, and the index that finds a text's id without walking them.
#include "py/qstr.h"

#include "py/gc.h"
#include "py/objexcept.h"
#include "py/ovstate.h"

#include "genhdr/qstrpools.generated.h"

static_assert(offsetof(qstr_pool_t, qstrs) == offsetof(decltype(ov_qstr_static_pool), qstrs), "pool layout");

static_assert(OV_QSTRnumber_of < (1u << 19), "qstr ids must fit the object word");

// The 32-bit form of the text hash; the one-byte hash kept with every name and string is its
// low byte (never 0). The name index takes its slot and check bits from the whole word.
static inline uint32_t text_hash32(const byte *data, size_t len) {
    uint32_t hash = 5381;
    for (const byte *top = data + len; data < top; data++) {
        hash = (hash * 33) ^ *data;
    }
    return hash;
}

static inline size_t byte_hash_of(uint32_t hash32) {
    size_t hash = hash32 & 0xff;
    return hash == 0 ? 1 : hash;
}

size_t qstr_compute_hash(const byte *data, size_t len) {
    return byte_hash_of(text_hash32(data, len));
}

// ---- The name index --------------------------------------------------------------------------
// Every string made at run time is first looked up here (equal texts share the interned
// object), so the search must not walk the pools. Two open-addressing tables with linear
// probing map a text to its id: one over the built-in names, computed when the firmware is
// built and kept in read-only storage, and one over the names interned at run time. An entry
// holds the id in its low 19 bits and 13 check bits of the mixed hash above them, so a probe
// compares texts only when the check bits agree; 0 is an empty slot (id 0 is never stored).
#define INDEX_ID_BITS (19)
#define INDEX_ID_MASK ((1u << INDEX_ID_BITS) - 1)
#define INDEX_CHECK_MASK (~INDEX_ID_MASK)

// A full avalanche of the text hash: the slot comes from its low bits, the check from its top.
static constexpr uint32_t index_mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// Built-in names: at most half of the slots are used.
static constexpr size_t pow2_at_least(size_t n) {
    size_t p = 1;
    while (p < n) {
        p *= 2;
    }
    return p;
}
#define STATIC_INDEX_SLOTS (pow2_at_least(2 * OV_QSTRnumber_of))

struct static_index_t {
    uint32_t slot[STATIC_INDEX_SLOTS];
};

struct static_text_t {
    const char *text;
    size_t len;
};

static constexpr static_index_t build_static_index() {
    constexpr static_text_t texts[] = {
#define QDEF(id, text) {text, sizeof(text) - 1},
#include "genhdr/qstrdefs.generated.h"
#undef QDEF
    };
    static_index_t index{};
    // Id 0 is the null name and id 1 the empty text, which lookups answer without the index.
    for (size_t id = 2; id < OV_QSTRnumber_of; id++) {
        uint32_t h = 5381;
        for (size_t i = 0; i < texts[id].len; i++) {
            h = (h * 33) ^ (uint8_t)texts[id].text[i];
        }
        uint32_t mix = index_mix(h);
        size_t pos = mix & (STATIC_INDEX_SLOTS - 1);
        while (index.slot[pos] != 0) {
            pos = (pos + 1) & (STATIC_INDEX_SLOTS - 1);
        }
        index.slot[pos] = (mix & INDEX_CHECK_MASK) | (uint32_t)id;
    }
    return index;
}

static constexpr static_index_t static_index = build_static_index();

// The lengths that interned names have, one bit each: most texts that strings are made of
// are longer than any name, and need neither hashing nor a search to be found not interned.
#define LEN_WORDS ((OV_QSTRING_MAX_LEN + 32) / 32)
struct len_bits_t {
    uint32_t w[LEN_WORDS];
};

static constexpr len_bits_t build_static_len_bits() {
    constexpr size_t lens[] = {
#define QDEF(id, text) sizeof(text) - 1,
#include "genhdr/qstrdefs.generated.h"
#undef QDEF
    };
    len_bits_t bits{};
    for (size_t len : lens) {
        bits.w[len / 32] |= 1u << (len % 32);
    }
    return bits;
}

static constexpr len_bits_t static_len_bits = build_static_len_bits();
static len_bits_t len_bits;  // the built-in lengths and those of the run-time names

static inline void len_bits_add(size_t len) {
    len_bits.w[len / 32] |= 1u << (len % 32);
}

bool qstr_len_in_use(size_t len) {
    return len <= OV_QSTRING_MAX_LEN && (len_bits.w[len / 32] >> (len % 32) & 1) != 0;
}

// The ids of one-character ASCII names, filled as they are asked for (indexing and iterating a
// str make them all the time); 0 until known.
static qstr ascii_char_qstr[128];

// Run-time names: a table of a power-of-two size at most half full, in static storage while
// it is small. A larger one is a block of the collector's heap; the newest run-time pool
// keeps it alive through one extra word after its text pointers (the pools are reachable
// from the interpreter state), and it goes with the heap at reset.
#define RUNTIME_INDEX_FIRST_SLOTS (512)
static uint32_t runtime_index_first[RUNTIME_INDEX_FIRST_SLOTS];
static uint32_t *runtime_index = runtime_index_first;
static size_t runtime_index_slots = RUNTIME_INDEX_FIRST_SLOTS;
static size_t runtime_index_used;

// The extra word of a run-time pool.
static inline const void **pool_index_word(qstr_pool_t *pool) {
    return (const void **)&pool->qstrs[pool->alloc];
}

static void runtime_index_reset(void) {
    runtime_index = runtime_index_first;
    runtime_index_slots = RUNTIME_INDEX_FIRST_SLOTS;
    runtime_index_used = 0;
    memset(runtime_index_first, 0, sizeof(runtime_index_first));
}

static void runtime_index_put(uint32_t *table, size_t slots, uint32_t mix, qstr q) {
    size_t pos = mix & (slots - 1);
    while (table[pos] != 0) {
        pos = (pos + 1) & (slots - 1);
    }
    table[pos] = (mix & INDEX_CHECK_MASK) | (uint32_t)q;
}

// Room for one more run-time name (raises MemoryError when a larger table cannot be had).
// Only needed past the static table's capacity, when a run-time pool exists to hold it.
static void runtime_index_reserve(void) {
    if ((runtime_index_used + 1) * 2 <= runtime_index_slots) {
        return;
    }
    size_t slots = runtime_index_slots * 2;
    uint32_t *table = (uint32_t *)m_malloc_maybe_without_collect(slots * sizeof(uint32_t));
    if (table == NULL) {
        m_malloc_fail(slots * sizeof(uint32_t));
    }
    for (size_t i = 0; i < runtime_index_slots; i++) {
        uint32_t e = runtime_index[i];
        if (e != 0) {
            // The check bits are the top of the mix, the slot its low bits: rehash the text.
            size_t len;
            const byte *data = qstr_data(e & INDEX_ID_MASK, &len);
            runtime_index_put(table, slots, index_mix(text_hash32(data, len)), e & INDEX_ID_MASK);
        }
    }
    if (runtime_index != runtime_index_first) {
        m_free(runtime_index);
    }
    runtime_index = table;
    runtime_index_slots = slots;
    *pool_index_word((qstr_pool_t *)OV_STATE_VM(last_pool)) = table;
}

void qstr_init(void) {
    OV_STATE_VM(last_pool) = OV_QSTR_CONST_POOL;
    OV_STATE_VM(qstr_last_chunk) = NULL;
    OV_STATE_VM(qstr_last_alloc) = 0;
    OV_STATE_VM(qstr_last_used) = 0;
    runtime_index_reset();
    len_bits = static_len_bits;
    memset(ascii_char_qstr, 0, sizeof(ascii_char_qstr));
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

static inline bool text_is(qstr q, const char *str, size_t str_len) {
    size_t len;
    const byte *data = qstr_data(q, &len);
    return len == str_len && memcmp(data, str, str_len) == 0;
}

static inline qstr index_find(const uint32_t *table, size_t slots, uint32_t mix, const char *str, size_t str_len) {
    size_t pos = mix & (slots - 1);
    uint32_t check = mix & INDEX_CHECK_MASK;
    for (;;) {
        uint32_t e = table[pos];
        if (e == 0) {
            return 0;
        }
        if ((e & INDEX_CHECK_MASK) == check && text_is(e & INDEX_ID_MASK, str, str_len)) {
            return e & INDEX_ID_MASK;
        }
        pos = (pos + 1) & (slots - 1);
    }
}

static qstr find_hashed(const char *str, size_t str_len, uint32_t hash32) {
    if (str_len == 0) {
        return OV_QSTR_;
    }
    if (str_len > OV_QSTRING_MAX_LEN) {
        return 0;  // longer than any interned string can be
    }
    uint32_t mix = index_mix(hash32);
    qstr q = index_find(static_index.slot, STATIC_INDEX_SLOTS, mix, str, str_len);
    if (q == 0 && runtime_index_used != 0) {
        q = index_find(runtime_index, runtime_index_slots, mix, str, str_len);
    }
    return q;
}

qstr qstr_find_strn(const char *str, size_t str_len) {
    return find_hashed(str, str_len, text_hash32((const byte *)str, str_len));
}

qstr qstr_find_strn_hashed(const char *str, size_t str_len, size_t *hash) {
    uint32_t hash32 = text_hash32((const byte *)str, str_len);
    *hash = byte_hash_of(hash32);
    return find_hashed(str, str_len, hash32);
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

static qstr intern(const char *str, size_t len);

qstr qstr_from_strn(const char *str, size_t len) {
    if (len == 1 && (byte)str[0] < 128) {
        qstr *known = &ascii_char_qstr[(byte)str[0]];
        if (*known == 0) {
            *known = intern(str, 1);
        }
        return *known;
    }
    return intern(str, len);
}

static qstr intern(const char *str, size_t len) {
    uint32_t hash32 = text_hash32((const byte *)str, len);
    qstr q = find_hashed(str, len, hash32);
    if (q != 0) {
        return q;
    }
    if (len > OV_QSTRING_MAX_LEN) {
        ov_raise_msg(&ov_type_RuntimeError, OV_ERROR_TEXT("name too long"));
    }
    runtime_index_reserve();
    char *text = qstr_reserve_text(len + 1);
    memcpy(text, str, len);
    text[len] = '\0';
    size_t hash = byte_hash_of(hash32);

    qstr_pool_t *pool = (qstr_pool_t *)OV_STATE_VM(last_pool);
    if (pool->len >= pool->alloc) {
        size_t new_alloc = pool->alloc * 2;
        // Scanned by the collector: the text pointers keep the chunks alive and `prev` the
        // older pools.
        qstr_pool_t *np = (qstr_pool_t *)m_malloc_maybe(
            sizeof(qstr_pool_t) + sizeof(const void *)
            + (sizeof(const char *) + sizeof(qstr_hash_t) + sizeof(qstr_len_t)) * new_alloc);
        if (np == NULL) {
            // The text just copied is no longer referenced; don't reuse its chunk.
            OV_STATE_VM(qstr_last_chunk) = NULL;
            m_malloc_fail(new_alloc);
        }
        pool = (qstr_pool_t *)OV_STATE_VM(last_pool);  // unchanged: allocation does not intern
        np->hashes = (qstr_hash_t *)(np->qstrs + new_alloc + 1);
        np->lengths = (qstr_len_t *)(np->hashes + new_alloc);
        np->prev = pool;
        np->total_prev_len = pool->total_prev_len + pool->len;
        np->is_sorted = 0;
        np->alloc = new_alloc;
        np->len = 0;
        if (runtime_index != runtime_index_first) {
            // The newest pool holds the index table; the older one lets go of it.
            *pool_index_word(np) = runtime_index;
            *pool_index_word(pool) = NULL;
        }
        OV_STATE_VM(last_pool) = np;
        pool = np;
    }
    size_t at = pool->len;
    pool->hashes[at] = (qstr_hash_t)hash;
    pool->lengths[at] = (qstr_len_t)len;
    pool->qstrs[at] = text;
    pool->len++;
    q = pool->total_prev_len + at;
    runtime_index_put(runtime_index, runtime_index_slots, index_mix(hash32), q);
    runtime_index_used++;
    len_bits_add(len);
    return q;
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
