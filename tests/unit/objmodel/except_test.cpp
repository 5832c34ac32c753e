// Exceptions: non-local exits and clean-up callbacks, message texts, printing of exceptions
// and tracebacks (byte-exact), chains, attributes and creation when memory is short.
#include "support.h"

#include "genhdr/msgcatalogue.generated.h"

// Checks the runtime's exceptions from C++, mostly by comparing printed text exactly. Tests build
// an exception directly or raise one inside catch_exception, then render it with print_to_string
// for one line or traceback_text for the whole report. Attributes go through ov_obj_exception_attr
// and its two-slot dest: a null first slot asks for a load, the sentinel with a value in the
// second slot asks for a store. The later tests work on the jump machinery itself, with nlr_push
// opening a protected region, and on the exceptions kept in the VM state record, which must
// survive a locked heap and garbage collection.
class ExceptTest : public CoreTest {};

// A limit of 0 prints all entries, a positive one keeps that many from the outermost end, and a
// negative one starts from the innermost and prints in that order.
static std::string traceback_text(ov_obj_t exc, ov_int_t limit = 0) {
    Capture c;
    ov_obj_print_exception_with_limit(&c.print, exc, limit);
    return c.text;
}

// Builds what raising type(msg) would carry: an exception whose only argument is a string.
static ov_obj_t exc_with(const ov_obj_type_t *type, const char *msg) {
    ov_obj_t arg = test_str(msg);
    return ov_obj_new_exception_args(type, 1, &arg);
}

TEST_F(ExceptTest, EveryStoredMessageDecompressesToItsText) {
    for (const auto &m : ov_msg_catalogue) {
        // The records share one data block, and each offset marks where a compressed text begins.
        ov_rom_error_text_t msg = (ov_rom_error_text_t)(ov_msg_data + m.offset);
        // The length includes the terminator. This is an ASSERT so that a wrong length ends the
        // test before decompress writes to buf, which has room for texts of up to 255 characters.
        ASSERT_EQ(decompress_length(msg), strlen(m.text) + 1) << m.text;
        char buf[256];
        // Filled with a non-zero byte, so a missing terminator shows up as trailing characters
        // instead of passing by luck.
        memset(buf, 0x55, sizeof(buf));
        decompress(msg, buf);
        EXPECT_STREQ(buf, m.text);
    }
    // The compile-time lookup finds the same record.
    char buf[64];
    EXPECT_STREQ(decompress(OV_ERROR_TEXT("division by zero"), buf), "division by zero");
}

TEST_F(ExceptTest, FormattedMessages) {
    Capture c;
    // The casts are needed because variadic arguments are not converted to the type the formatter
    // reads.
    ov_cprintf(&c.print, OV_ERROR_TEXT("%q must be of type %q or %q, not %q"), (qstr)OV_QSTR___traceback__,
        (qstr)OV_QSTR_traceback, (qstr)OV_QSTR_None, (qstr)OV_QSTR_int);
    EXPECT_EQ(c.text, "__traceback__ must be of type traceback or None, not int");
    Capture d;
    // The bars make padding visible: %5d puts two spaces before -42, %-4s puts two after ab, and
    // %.2s cuts xyz to xy. %b prints 1 as true, and %S expands a compressed message in place.
    ov_printf(&d.print, "[%5d|%-4s|%04x|%c|%b|%.2s|%u|%q|%S]", -42, "ab", 0xbeef, 'z', 1, "xyz", 7u,
        (qstr)OV_QSTR_print, OV_ERROR_TEXT("division by zero"));
    EXPECT_EQ(d.text, "[  -42|ab  |beef|z|true|xy|7|print|division by zero]");
}

TEST_F(ExceptTest, MessageLinesOfExceptions) {
    // An exception without arguments still prints the colon and the space after its name.
    struct {
        ov_obj_t exc;
        const char *line;
    } cases[] = {
        {ov_obj_new_exception(&ov_type_ValueError), "ValueError: "},
        {exc_with(&ov_type_ValueError, "x"), "ValueError: x"},
        {ov_obj_new_exception_msg_varg(&ov_type_TypeError, OV_ERROR_TEXT("can't convert %s to int"), "str"),
            "TypeError: can't convert str to int"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(print_to_string(c.exc, PRINT_EXC), c.line);
    }
    ov_obj_t two[2] = {OV_OBJ_NEW_SMALL_INT(1), test_str("b")};
    // With two arguments the plain text is the whole tuple. A single argument keeps the tuple's
    // trailing comma in the repr form, as in ValueError('x',).
    ov_obj_t e2 = ov_obj_new_exception_args(&ov_type_KeyError, 2, two);
    EXPECT_EQ(print_to_string(e2, PRINT_STR), "(1, 'b')");
    EXPECT_EQ(print_to_string(e2, PRINT_REPR), "KeyError(1, 'b')");
    EXPECT_EQ(print_to_string(exc_with(&ov_type_ValueError, "x"), PRINT_REPR), "ValueError('x',)");
}

TEST_F(ExceptTest, OSErrorUsesTheErrnoText) {
    ov_obj_t two = OV_OBJ_NEW_SMALL_INT(2);
    // A known number gets its text, and a second argument is added after a colon. An unknown
    // number such as 77 is printed alone, without the Errno bracket.
    EXPECT_EQ(print_to_string(ov_obj_new_exception_args(&ov_type_OSError, 1, &two), PRINT_EXC),
        "OSError: [Errno 2] No such file/directory");
    ov_obj_t args[2] = {two, test_str("x")};
    EXPECT_EQ(print_to_string(ov_obj_new_exception_args(&ov_type_OSError, 2, args), PRINT_EXC),
        "OSError: [Errno 2] No such file/directory: x");
    ov_obj_t unknown = OV_OBJ_NEW_SMALL_INT(77);
    EXPECT_EQ(print_to_string(ov_obj_new_exception_args(&ov_type_OSError, 1, &unknown), PRINT_EXC), "OSError: 77");
    // Subclasses print their arguments plainly but have the errno attributes.
    ov_obj_t t = ov_obj_new_exception_args(&ov_type_TimeoutError, 1, &two);
    EXPECT_EQ(print_to_string(t, PRINT_EXC), "TimeoutError: 2");
    ov_obj_t dest[2] = {OV_OBJ_NULL, OV_OBJ_NULL};
    ov_obj_exception_attr(t, OV_QSTR_errno, dest);
    EXPECT_EQ(dest[0], two);
    // The load before this left its result in the slot, which must be null again or the next call
    // is not a load.
    dest[0] = OV_OBJ_NULL;
    ov_obj_exception_attr(t, OV_QSTR_strerror, dest);
    EXPECT_EQ(print_to_string(dest[0], PRINT_STR), "No such file/directory");
}

TEST_F(ExceptTest, TracebackPrintingAndLimits) {
    ov_obj_t exc = exc_with(&ov_type_ValueError, "bad");
    // Stored innermost first, as the exception propagates outwards.
    ov_obj_exception_add_traceback(exc, OV_QSTR_print, 30, OV_QSTR_len);
    ov_obj_exception_add_traceback(exc, OV_QSTR_print, 20, OV_QSTR_abs);
    ov_obj_exception_add_traceback(exc, OV_QSTR__lt_module_gt_, 10, 0);
    EXPECT_EQ(traceback_text(exc),
        "Traceback (most recent call last):\r\n"
        "  File \"<module>\", line 10\n"
        "  File \"print\", line 20, in abs\r\n"
        "  File \"print\", line 30, in len\r\n"
        "ValueError: bad\n");
    EXPECT_EQ(traceback_text(exc, 1),
        "Traceback (most recent call last):\r\n"
        "  File \"<module>\", line 10\n"
        "ValueError: bad\n");
    EXPECT_EQ(traceback_text(exc, -1),
        "Traceback (most recent call last):\r\n"
        "  File \"print\", line 30, in len\r\n"
        "ValueError: bad\n");
    // A limit larger than the traceback is no error: -9 with three entries prints all three.
    EXPECT_EQ(traceback_text(exc, -9),
        "Traceback (most recent call last):\r\n"
        "  File \"print\", line 30, in len\r\n"
        "  File \"print\", line 20, in abs\r\n"
        "  File \"<module>\", line 10\n"
        "ValueError: bad\n");
    // Once the entries are gone the heading line goes too, leaving only the message line.
    ov_obj_exception_clear_traceback(exc);
    EXPECT_EQ(traceback_text(exc), "ValueError: bad\n");
}

TEST_F(ExceptTest, ChainsPrintEarlierExceptionsFirstAndCyclesOnce) {
    ov_obj_t a = exc_with(&ov_type_KeyError, "a");
    ov_obj_t b = exc_with(&ov_type_TypeError, "b");
    // Set directly in the native struct, because nothing here is raised while another exception is
    // being handled.
    ov_obj_exception_get_native(b)->context = a;
    EXPECT_EQ(traceback_text(b),
        "KeyError: a\n"
        "\nDuring handling of the above exception, another exception occurred:\n\n"
        "TypeError: b\n");
    // raise b from a: the cause, and no context.
    ov_obj_t dest[2] = {OV_OBJ_SENTINEL, a};
    ov_obj_exception_attr(b, OV_QSTR___cause__, dest);
    // A store reports success by setting the first slot to null.
    EXPECT_EQ(dest[0], OV_OBJ_NULL);
    EXPECT_EQ(traceback_text(b),
        "KeyError: a\n"
        "\nThe above exception was the direct cause of the following exception:\n\n"
        "TypeError: b\n");
    // raise b from None
    ov_obj_t none_dest[2] = {OV_OBJ_SENTINEL, ov_const_none};
    ov_obj_exception_attr(b, OV_QSTR___cause__, none_dest);
    // The context of b was set to a earlier, yet b is printed alone: storing None as the cause
    // hides the chain.
    EXPECT_EQ(traceback_text(b), "TypeError: b\n");

    // A context cycle a -> b -> a prints each exception once, and the marks are cleared.
    ov_obj_t x = exc_with(&ov_type_ValueError, "x");
    ov_obj_t y = exc_with(&ov_type_ValueError, "y");
    // Printing x goes on to y, whose context leads back to x. x is already marked, so the walk
    // ends there and the output is y, then x.
    ov_obj_exception_get_native(x)->context = y;
    ov_obj_exception_get_native(y)->context = x;
    const char *both =
        "ValueError: y\n"
        "\nDuring handling of the above exception, another exception occurred:\n\n"
        "ValueError: x\n";
    EXPECT_EQ(traceback_text(x), both);
    EXPECT_FALSE(ov_obj_exception_get_native(x)->marked);
    EXPECT_FALSE(ov_obj_exception_get_native(y)->marked);
    // A second print gives the same text only if the first one cleared its marks; a mark left
    // behind would cut the chain short.
    EXPECT_EQ(traceback_text(x), both);
}

TEST_F(ExceptTest, ChainingAttributesCheckTheirTypes) {
    ov_obj_t e = ov_obj_new_exception(&ov_type_ValueError);
    struct {
        qstr attr;
        const char *message;
    } cases[] = {
        {OV_QSTR___traceback__, "TypeError: __traceback__ must be of type traceback or None, not int"},
        {OV_QSTR___cause__, "TypeError: __cause__ must be of type BaseException or None, not int"},
        {OV_QSTR___context__, "TypeError: __context__ must be of type BaseException or None, not int"},
    };
    for (const auto &c : cases) {
        ov_obj_t exc = catch_exception([&] {
            // The sentinel makes this a store, and the integer 5 is a type that all three
            // attributes refuse.
            ov_obj_t dest[2] = {OV_OBJ_SENTINEL, OV_OBJ_NEW_SMALL_INT(5)};
            ov_obj_exception_attr(e, c.attr, dest);
        });
        EXPECT_EQ(print_to_string(exc, PRINT_EXC), c.message);
    }
    ov_obj_t dest[2] = {OV_OBJ_NULL, OV_OBJ_NULL};
    // On a fresh exception the suppress flag reads as false and the missing cause reads as None,
    // not as an absent attribute.
    ov_obj_exception_attr(e, OV_QSTR___suppress_context__, dest);
    EXPECT_EQ(dest[0], ov_const_false);
    dest[0] = OV_OBJ_NULL;
    ov_obj_exception_attr(e, OV_QSTR___cause__, dest);
    EXPECT_EQ(dest[0], ov_const_none);
    // `value` exists only on StopIteration.
    ov_obj_t v = OV_OBJ_NEW_SMALL_INT(4);
    ov_obj_t s = ov_obj_new_exception_args(&ov_type_StopIteration, 1, &v);
    dest[0] = OV_OBJ_NULL;
    ov_obj_exception_attr(s, OV_QSTR_value, dest);
    EXPECT_EQ(dest[0], v);
    dest[0] = OV_OBJ_NULL;
    ov_obj_exception_attr(e, OV_QSTR_value, dest);
    // An attribute that does not exist leaves the slot null. No exception is raised at this level.
    EXPECT_EQ(dest[0], OV_OBJ_NULL);
}

TEST_F(ExceptTest, HierarchyAndMatching) {
    ov_obj_t e = ov_obj_new_exception(&ov_type_BrokenPipeError);
    EXPECT_TRUE(ov_obj_exception_match(e, &ov_type_ConnectionError));
    EXPECT_TRUE(ov_obj_exception_match(e, &ov_type_OSError));
    EXPECT_TRUE(ov_obj_exception_match(e, &ov_type_BaseException));
    EXPECT_FALSE(ov_obj_exception_match(e, &ov_type_ValueError));
    // The first argument may also be a type instead of an instance.
    EXPECT_TRUE(ov_obj_exception_match(OV_OBJ_FROM_PTR(&ov_type_IndentationError), &ov_type_SyntaxError));
    // KeyboardInterrupt does not derive from Exception, so a handler for Exception lets it
    // through.
    EXPECT_FALSE(ov_obj_exception_match(OV_OBJ_FROM_PTR(&ov_type_KeyboardInterrupt), &ov_type_Exception));
    EXPECT_TRUE(ov_obj_is_exception_instance(e));
    EXPECT_FALSE(ov_obj_is_exception_instance(ov_const_none));
    ov_obj_t kw[2] = {OV_OBJ_NEW_QSTR(OV_QSTR_key), ov_const_none};
    // No positional arguments and one keyword, passed as a name and value pair in kw.
    ov_obj_t exc = catch_exception([&] { ov_obj_exception_make_new(&ov_type_ValueError, 0, 1, kw); });
    EXPECT_EQ(print_to_string(exc, PRINT_EXC), "TypeError: function doesn't take keyword arguments");
}

// Gives the counter test 512 KiB of heap, since it stores tens of thousands of traceback words.
class LargeHeapExceptTest : public CoreTest {
protected:
    LargeHeapExceptTest() : CoreTest(512 * 1024) {}
};

TEST_F(LargeHeapExceptTest, TracebackCountersDropEntriesInsteadOfWrapping) {
    ov_obj_t exc = ov_obj_new_exception(&ov_type_RuntimeError);
    // Each entry takes three words, so 22000 calls ask for 66000, more than the 65535 a 16-bit
    // count can hold.
    for (size_t i = 0; i < 22000; i++) {
        ov_obj_exception_add_traceback(exc, OV_QSTR_print, i + 1, OV_QSTR_len);
    }
    size_t n, *values;
    ov_obj_exception_get_traceback(exc, &n, &values);
    EXPECT_EQ(n, (size_t)OV_TRACEBACK_MAX_WORDS);
    EXPECT_EQ(values[0 + 1], 1u);  // the innermost entries are kept
    // Entries are laid out as file, line, block, so n - 2 is the line of the last one kept. Lines
    // were numbered from 1, so that line equals the number of entries: with n = 9, values[7] would
    // be 3. Entries are therefore kept without gaps and the late ones are dropped.
    EXPECT_EQ(values[n - 2], n / 3);
}

TEST_F(ExceptTest, MemoryShortageDegradesButKeepsTheMessage) {
    // With the heap locked nothing can be allocated; the exception still carries its text.
    gc_lock();
    ov_obj_t exc = catch_exception([] { m_malloc(64); });
    gc_unlock();
    // With no memory for a new object, the raise falls back on the exception that already exists
    // in the state record.
    EXPECT_EQ(exc, OV_OBJ_FROM_PTR(&OV_STATE_VM(ov_emergency_exception_obj)));
    EXPECT_EQ(print_to_string(exc, PRINT_EXC), "MemoryError: memory allocation failed, heap is locked");
    // A traceback entry cannot be stored: it is dropped, the exception is still printable.
    gc_lock();
    ov_obj_exception_add_traceback(exc, OV_QSTR_print, 1, 0);
    gc_unlock();
    // No traceback heading appears, which shows that the entry was dropped whole.
    EXPECT_EQ(traceback_text(exc), "MemoryError: memory allocation failed, heap is locked\n");
}

// Clean-up callbacks: one registered inside the protected region runs when the exception
// passes; one registered before it does not.
static int callback_runs;
static void count_callback(void *) {
    callback_runs++;
}

// Callback nodes live in the frames of the functions that register them, as in real code.
static OV_NOINLINE void raise_with_callback() {
    nlr_jump_callback_node_t inner;
    // There is no matching pop because the raise never returns; the jump runs the callback and
    // unlinks the node.
    nlr_push_jump_callback(&inner, count_callback);
    ov_raise_ValueError(NULL);
}

static OV_NOINLINE ov_obj_t protected_region() {
    nlr_buf_t nlr;
    // nlr_push returns 0 on the first pass and non-zero when a jump arrives, so the return below
    // is reached with the exception in nlr.ret_val. The jump also removes the buffer, so no pop is
    // needed here.
    if (nlr_push(&nlr) == 0) {
        raise_with_callback();
    }
    return OV_OBJ_FROM_PTR(nlr.ret_val);
}

TEST_F(ExceptTest, JumpCallbacksRunOnlyForTheirRegion) {
    callback_runs = 0;
    nlr_jump_callback_node_t outer;
    nlr_push_jump_callback(&outer, count_callback);
    ov_obj_t exc = protected_region();
    // Only the inner callback has run. The outer node was registered before nlr_push, so it stays
    // on top of the list until it is popped below with true, which runs it and brings the count to
    // 2.
    EXPECT_EQ(callback_runs, 1);
    EXPECT_TRUE(ov_obj_exception_match(exc, &ov_type_ValueError));
    EXPECT_EQ(OV_STATE_THREAD(nlr_jump_callback_top), &outer);
    nlr_pop_jump_callback(true);
    EXPECT_EQ(callback_runs, 2);
    EXPECT_EQ(OV_STATE_THREAD(nlr_top), nullptr);
}

TEST_F(ExceptTest, JumpRestoresThePythonStack) {
    static byte pystack[256];
    OV_STATE_THREAD(pystack_start) = pystack;
    OV_STATE_THREAD(pystack_end) = pystack + sizeof(pystack);
    // nlr_push saves this position, 16 bytes in. The body then moves it to 128 as if nested calls
    // had used the stack, and the jump must bring it back to 16.
    OV_STATE_THREAD(pystack_cur) = pystack + 16;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        OV_STATE_THREAD(pystack_cur) = pystack + 128;
        ov_raise_recursion_depth();
    }
    EXPECT_EQ(OV_STATE_THREAD(pystack_cur), pystack + 16);
    EXPECT_EQ(print_to_string(OV_OBJ_FROM_PTR(nlr.ret_val), PRINT_EXC),
        "RuntimeError: maximum recursion depth exceeded");
}

TEST_F(ExceptTest, JumpWithoutHandlerIsACoreFault) {
    // No nlr_push is active, so the jump has nowhere to land. EXPECT_DEATH runs the statement in a
    // child process, so the test program itself goes on.
    EXPECT_DEATH(ov_raise_ValueError(NULL), "safe mode reason 7");
}

// The static exceptions live in the state record's roots: what they point to survives.
static OV_NOINLINE void give_static_exceptions_heap_parts() {
    ov_obj_t kbd = OV_OBJ_FROM_PTR(&OV_STATE_VM(ov_kbd_exception));
    ov_obj_exception_add_traceback(kbd, OV_QSTR_print, 7, OV_QSTR_len);
    ov_obj_exception_get_native(kbd)->context = exc_with(&ov_type_ValueError, "ctx");
}

TEST_F(ExceptTest, StaticExceptionsKeepTheirTracebackAndContext) {
    give_static_exceptions_heap_parts();
    collect_roots_only();
    collect_roots_only();
    (void)m_malloc(4096);  // would reuse freed blocks
    // The context prints first, then the interrupt with its own traceback. Had either part been
    // freed, its text would be missing or overwritten here.
    EXPECT_EQ(traceback_text(OV_OBJ_FROM_PTR(&OV_STATE_VM(ov_kbd_exception))),
        "ValueError: ctx\n"
        "\nDuring handling of the above exception, another exception occurred:\n\n"
        "Traceback (most recent call last):\r\n"
        "  File \"print\", line 7, in len\r\n"
        "KeyboardInterrupt: \n");
}
