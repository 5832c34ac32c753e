// The collector: block accounting, reachability (roots, native stack, deep graphs),
// finalisers, growth by further areas and their return, and failing allocations.
#include "support.h"


class HeapTest : public CoreTest {};

// Remembers a pointer without making it a root (a global is not scanned).
static void *volatile hidden;

// Allocations are made in helpers that return nothing, so that no copy of the pointer is
// left in the test body's registers or frame for the conservative stack scan to find.
static OV_NOINLINE void alloc_hidden(size_t n, unsigned flags = 0) {
    hidden = gc_alloc(n, flags);
}
static OV_NOINLINE void alloc_root(size_t n) {
    OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_FROM_PTR(gc_alloc(n, 0));
}

static size_t block_state(void *p) {
    ov_state_mem_area_t *area = &OV_STATE_MEM(area);
    size_t b = ((byte *)p - area->gc_pool_start) / 16;
    return (area->gc_alloc_table_start[b / 4] >> ((b % 4) * 2)) & 3;
}

TEST_F(HeapTest, BlocksAreSixteenBytesAndZeroSizeIsNull) {
    EXPECT_EQ(gc_alloc(0, 0), nullptr);
    void *a = gc_alloc(17, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(gc_nbytes(a), 32u);
    EXPECT_EQ(gc_nbytes((byte *)a + 16), 0u);  // a tail block is no allocation
    void *b = gc_alloc(16, 0);
    EXPECT_EQ(gc_nbytes(b), 16u);
    // Memory is zeroed even when it was used before.
    memset(b, 0xaa, 16);
    gc_free(b);
    void *c = gc_alloc(16, 0);
    EXPECT_EQ(c, b);
    EXPECT_EQ(((byte *)c)[5], 0);
}

TEST_F(HeapTest, AreaTablesNeverOverlapThePool) {
    // Sizes around the table rounding: the bit tables must end before the first block.
    static byte buf[4096 + 64] __attribute__((aligned(16)));
    for (size_t size = 600; size < 4096; size += 7) {
        ov_state_mem_area_t area;
        memset(buf, 0x5a, sizeof(buf));
        gc_add(buf, buf + size);
        ov_state_mem_area_t *a = OV_STATE_MEM(area).next;
        ASSERT_EQ((void *)a, (void *)buf);
        size_t ftb = (a->gc_alloc_table_byte_len * 4 + 7) / 8;
        EXPECT_LE(a->gc_collect_table_start + ftb, a->gc_pool_start) << "size " << size;
        EXPECT_LE(a->gc_pool_end, buf + size);
        OV_STATE_MEM(area).next = NULL;
        (void)area;
    }
}

TEST_F(HeapTest, UnreachableBlocksAreFreedAndRootsKeepTheirs) {
    size_t before = heap_used_bytes();
    alloc_hidden(100);
    // A root in the state keeps its block alive.
    alloc_root(64);
    collect_roots_only();
    EXPECT_EQ(heap_used_bytes(), before + 64);
    OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_NULL;
    collect_roots_only();
    EXPECT_EQ(heap_used_bytes(), before);
}

TEST_F(HeapTest, NativeStackKeepsItsBlocks) {
    void *volatile on_stack = gc_alloc(48, 0);
    collect();
    EXPECT_EQ(block_state(on_stack), 1u);
}

TEST_F(HeapTest, OnlyPointersToTheFirstBlockKeepAnAllocation) {
    byte *a = (byte *)gc_alloc(48, 0);
    byte *b = (byte *)gc_alloc(48, 0);
    // Words as a stack scan would see them: the head of a, the second block of b.
    void *words[2] = {a, b + 16};
    gc_collect_start();
    gc_collect_root(words, 2);
    gc_collect_end();
    EXPECT_EQ(block_state(a), 1u);
    EXPECT_EQ(block_state(b), 0u);
}

static OV_NOINLINE void build_chain(int n) {
    void **head = nullptr;
    for (int i = 0; i < n; i++) {
        void **node = (void **)gc_alloc(16, 0);
        node[0] = head;
        head = node;
    }
    OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_FROM_PTR(head);
}

static OV_NOINLINE void build_fan(int n) {
    void **wide = (void **)gc_alloc(n * sizeof(void *), 0);
    for (int i = 0; i < n; i++) {
        wide[i] = gc_alloc(16, 0);
        ((void **)wide[i])[0] = gc_alloc(16, 0);
    }
    OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_FROM_PTR(wide);
}

TEST_F(HeapTest, DeepAndWideGraphsAreMarkedPastTheMarkStack) {
    // A linked list far longer than the 64-entry mark stack, held by its head only.
    build_chain(500);
    size_t before = heap_used_bytes();
    collect_roots_only();
    EXPECT_EQ(heap_used_bytes(), before);
    OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_NULL;
    collect_roots_only();
    EXPECT_EQ(heap_used_bytes(), 0u);
    // Wide fan-out overflows the stack too.
    build_fan(200);
    before = heap_used_bytes();
    collect_roots_only();
    EXPECT_EQ(heap_used_bytes(), before);
}

static OV_NOINLINE void build_plain_data() {
    void **data = (void **)gc_alloc(16, GC_ALLOC_FLAG_DO_NOT_COLLECT);
    data[0] = gc_alloc(32, 0);
    hidden = data[0];
    OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_FROM_PTR(data);
}

TEST_F(HeapTest, PlainDataBlocksAreNotScanned) {
    build_plain_data();
    collect_roots_only();
    EXPECT_EQ(block_state(hidden), 0u);
}

TEST_F(HeapTest, ReallocShrinksAndGrowsInPlaceOrMoves) {
    byte *p = (byte *)m_malloc(64);
    memset(p, 7, 64);
    EXPECT_EQ(m_realloc(p, 32), p);
    EXPECT_EQ(gc_nbytes(p), 32u);
    EXPECT_EQ(m_realloc(p, 96), p);  // the freed blocks follow
    EXPECT_EQ(p[31], 7);
    EXPECT_EQ(p[40], 0);
    byte *q = (byte *)m_malloc(16);  // right behind p
    EXPECT_EQ(q, p + 96);
    EXPECT_EQ(m_realloc_maybe(p, 200, false), nullptr);
    EXPECT_EQ(gc_nbytes(p), 96u);
    byte *r = (byte *)m_realloc(p, 200);
    EXPECT_NE(r, p);
    EXPECT_EQ(r[0], 7);
    EXPECT_EQ(block_state(p), 0u);
}

// A type whose __del__ counts calls, stores itself in a root on request and may allocate.
static int del_calls;
static bool del_resurrects, del_allocates;
static std::string del_error;
static ov_obj_t counted_del(ov_obj_t self) {
    del_calls++;
    if (del_resurrects) {
        OV_STATE_THREAD(stop_iteration_arg) = self;
    }
    if (del_allocates) {
        ov_obj_t exc = catch_exception([] { m_malloc(16); });
        del_error = print_to_string(exc, PRINT_EXC);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(counted_del_obj, counted_del);
static const ov_rom_map_elem_t fin_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___del__), OV_ROM_PTR(&counted_del_obj)},
};
static OV_DEFINE_CONST_DICT(fin_locals, fin_locals_table);
OV_DEFINE_CONST_OBJ_TYPE(fin_type, OV_QSTR_object, OV_TYPE_FLAG_NONE, locals_dict, &fin_locals);

static OV_NOINLINE void new_finalised() {
    hidden = ov_obj_malloc_with_finaliser_helper(16, &fin_type);
}

// Checked in a helper so that no copy of the root stays in the test body's frame.
static OV_NOINLINE bool root_is_live_object_of_fin_type() {
    ov_obj_t kept = OV_STATE_THREAD(stop_iteration_arg);
    return kept == OV_OBJ_FROM_PTR(hidden) && block_state((void *)kept) == 1
           && ((ov_obj_base_t *)kept)->type == &fin_type;
}

TEST_F(HeapTest, FinalisersRunOnceAndMayResurrect) {
    del_calls = 0;
    del_resurrects = false;
    del_allocates = false;
    new_finalised();
    collect_roots_only();
    EXPECT_EQ(del_calls, 1);

    // __del__ stores the object in a root: it must not be freed under that reference.
    del_resurrects = true;
    new_finalised();
    collect_roots_only();
    EXPECT_EQ(del_calls, 2);
    EXPECT_TRUE(root_is_live_object_of_fin_type());
    // Dropped again, it is freed without a second finaliser call.
    del_resurrects = false;
    OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_NULL;
    collect_roots_only();
    EXPECT_EQ(del_calls, 2);
    EXPECT_EQ(block_state(hidden), 0u);
}

TEST_F(HeapTest, FinaliserThatAllocatesGetsHeapLocked) {
    del_calls = 0;
    del_resurrects = false;
    del_allocates = true;
    new_finalised();
    collect_roots_only();
    del_allocates = false;
    EXPECT_EQ(del_calls, 1);
    EXPECT_EQ(del_error, "MemoryError: memory allocation failed, heap is locked");
}

TEST_F(HeapTest, DeinitRunsEveryFinaliser) {
    del_calls = 0;
    del_resurrects = false;
    del_allocates = false;
    new_finalised();
    OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_FROM_PTR(hidden);
    gc_deinit();
    EXPECT_EQ(del_calls, 1);
    // After teardown nothing allocates, and no area is added that nobody would return.
    EXPECT_EQ(gc_alloc(16, 0), nullptr);
    EXPECT_EQ(OV_STATE_MEM(area).next, nullptr);
    gc_init(heap_, (char *)heap_ + heap_bytes_);
}

// Allocates until the heap has grown by one area; hidden is the last allocation.
static OV_NOINLINE void fill_until_growth() {
    while (OV_STATE_MEM(area).next == nullptr) {
        hidden = gc_alloc(64, 0);
    }
}

class SmallHeapTest : public CoreTest {
protected:
    SmallHeapTest() : CoreTest(2048) {}
};

TEST_F(SmallHeapTest, FullHeapGrowsAndEmptyAreasGoBack) {
    OV_STATE_MEM(gc_auto_collect_enabled) = 0;
    gc_info_t info;
    gc_info(&info);
    size_t first_total = info.total;
    // Fill the first area; the next allocation adds an area at once (no collection).
    fill_until_growth();
    gc_info(&info);
    EXPECT_GT(info.total, first_total);
    EXPECT_EQ(info.max_new_split, 65536u);
    EXPECT_GE(info.free + info.max_new_split, info.max_new_split);
    EXPECT_FALSE(gc_ptr_on_heap(nullptr));
    EXPECT_TRUE(gc_ptr_on_heap(hidden));
    // Nothing in the added area is referenced: a collection hands it back.
    collect_roots_only();
    EXPECT_EQ(OV_STATE_MEM(area).next, nullptr);
}

TEST_F(SmallHeapTest, ExhaustionRaisesMemoryErrorWithTheSize) {
    ov_obj_t exc = catch_exception([] { m_malloc(1 << 20); });
    ASSERT_NE(exc, OV_OBJ_NULL);
    EXPECT_EQ(print_to_string(exc, PRINT_EXC), "MemoryError: memory allocation failed, allocating 1048576 bytes");
}

TEST_F(HeapTest, EveryFailingAllocationOfATaskRaisesAndLeavesTheHeapUsable) {
    // Sweep the failure over every allocation of a small task: each run either completes or
    // raises MemoryError, and the heap stays consistent.
    auto task = [] {
        ov_obj_t items[3];
        for (int i = 0; i < 3; i++) {
            items[i] = ov_obj_new_tuple(2, NULL);
        }
        ov_obj_t t = ov_obj_new_tuple(3, items);
        vstr_t v;
        vstr_init(&v, 4);
        for (int i = 0; i < 40; i++) {
            vstr_add_byte(&v, 'x');
        }
        return t;
    };
    gc_fail_after(0);
    task();
    size_t n = gc_fail_after(0);
    ASSERT_GT(n, 3u);
    for (size_t k = 1; k <= n; k++) {
        gc_fail_after(k);
        ov_obj_t exc = catch_exception(task);
        gc_fail_after(0);
        ASSERT_NE(exc, OV_OBJ_NULL) << "allocation " << k;
        EXPECT_TRUE(ov_obj_exception_match(exc, &ov_type_MemoryError));
        collect_roots_only();
        EXPECT_NE(gc_alloc(16, 0), nullptr);
    }
}

TEST_F(HeapTest, AllocationWithoutAnyHeapIsACoreFault) {
    gc_deinit();
    memset(&OV_STATE_MEM(area), 0, sizeof(OV_STATE_MEM(area)));
    OV_STATE_MEM(gc_last_free_area) = nullptr;
    EXPECT_DEATH(gc_alloc(16, 0), "safe mode reason 3");
    gc_init(heap_, (char *)heap_ + heap_bytes_);
}
