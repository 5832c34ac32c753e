// The stream methods over a scripted stream: reads in small chunks, "try again" answers,
// text reads that split characters, and buffer windows clamped to the buffer.
#include <gtest/gtest.h>

#include <string>

#include "py/runtime.h"
#include "tests/unit/vm_fixture.h"
#include "py/stream.h"

namespace {

// A stream over a byte string that hands out at most `chunk` bytes per read and answers
// "try again" once when `eagain_at` bytes have been read.
struct fake_stream_t {
    // Must stay the first member: a pointer to the struct is used as the ov_obj_t, and the runtime
    // finds the object's type at its start.
    ov_obj_base_t base;
    const char *data;
    size_t len;
    size_t pos;
    // The same limit also cuts writes short, in fake_write.
    size_t chunk;
    // (size_t)-1 means no such answer; fake_read sets it to that once it has answered.
    size_t eagain_at;
    // Points at the fixture's written_, so all streams of one test append to the same string.
    std::string *written;
};

ov_uint_t fake_read(ov_obj_t o, void *buf, ov_uint_t size, int *errcode) {
    fake_stream_t *s = (fake_stream_t *)o;
    // Only an exact match triggers the answer, so the reads must stop at eagain_at: with chunk 2
    // and eagain_at 4 the positions are 0, 2, 4 and it fires, while an eagain_at of 3 would be
    // stepped over.
    if (s->pos == s->eagain_at) {
        s->eagain_at = (size_t)-1;
        *errcode = OV_EAGAIN;
        return OV_STREAM_ERROR;
    }
    // At the end of the data the last term is 0, and a return of 0 tells the caller the stream has
    // ended. pos must not be beyond len, as the subtraction is unsigned.
    size_t n = std::min({(size_t)size, s->chunk, s->len - s->pos});
    memcpy(buf, s->data + s->pos, n);
    s->pos += n;
    return n;
}

ov_uint_t fake_write(ov_obj_t o, const void *buf, ov_uint_t size, int *errcode) {
    (void)errcode;
    fake_stream_t *s = (fake_stream_t *)o;
    // Taking less than was offered makes the caller loop: 6 bytes with chunk 4 go out as 4 and
    // then 2.
    size_t n = std::min((size_t)size, s->chunk);
    s->written->append((const char *)buf, n);
    return n;
}

ov_uint_t fake_ioctl(ov_obj_t o, ov_uint_t request, uintptr_t arg, int *errcode) {
    fake_stream_t *s = (fake_stream_t *)o;
    if (request == OV_STREAM_SEEK) {
        ov_stream_seek_t *seek = (ov_stream_seek_t *)arg;
        // Whence 1 moves relative to the current position; other values are taken as an offset
        // from the start.
        s->pos = seek->whence == 1 ? s->pos + seek->offset : (size_t)seek->offset;
        // The new position goes back to the caller in the request struct, and is what the seek and
        // tell methods report.
        seek->offset = (int32_t)s->pos;
        return 0;
    }
    *errcode = OV_EINVAL;
    return OV_STREAM_ERROR;
}

// The two tables differ only in the fifth value, 0 here and 1 for text, which decides whether
// reads give bytes or str.
const ov_stream_p_t binary_proto = {OV_PROTOCOL_STREAM, fake_read, fake_write, fake_ioctl, 0, 0, 0, 0};
const ov_stream_p_t text_proto = {OV_PROTOCOL_STREAM, fake_read, fake_write, fake_ioctl, 1, 0, 0, 0};
// No iterator function is supplied; the flag alone makes instances iterable line by line.
OV_DEFINE_CONST_OBJ_TYPE(fake_binary_type, OV_QSTR_read, OV_TYPE_FLAG_ITER_IS_STREAM, protocol, &binary_proto);
OV_DEFINE_CONST_OBJ_TYPE(fake_text_type, OV_QSTR_readline, OV_TYPE_FLAG_ITER_IS_STREAM, protocol, &text_proto);

void append_text(void *data, const char *str, size_t len) {
    ((std::string *)data)->append(str, len);
}

class StreamTest : public VmTest {
protected:
    ov_obj_t make(const char *data, size_t chunk, bool text = false, size_t eagain_at = (size_t)-1) {
        fake_stream_t *s = (fake_stream_t *)m_new0(fake_stream_t, 1);
        s->base.type = text ? &fake_text_type : &fake_binary_type;
        s->data = data;
        // strlen ends the data at the first zero byte, so scripted data cannot contain one.
        s->len = strlen(data);
        s->chunk = chunk;
        s->eagain_at = eagain_at;
        s->written = &written_;
        return (ov_obj_t)s;
    }

    // The result of calling a stream method, as its repr, or "Type: message" when it raises.
    std::string call(const ov_obj_fun_builtin_var_t &method, std::initializer_list<ov_obj_t> args) {
        std::string out;
        ov_print_t print = {&out, append_text};
        nlr_buf_t nlr;
        // Printing the result is inside the protected part too, so a raise from its repr is also
        // reported as text.
        if (nlr_push(&nlr) == 0) {
            ov_obj_t r = ov_call_function_n_kw((ov_obj_t)&method, args.size(), 0, args.begin());
            ov_obj_print_helper(&print, r, PRINT_REPR);
            nlr_pop();
        } else {
            ov_obj_t exc = (ov_obj_t)nlr.ret_val;
            // Assignment, not +=, drops whatever part of a repr was printed before the raise.
            out = qstr_str(ov_obj_get_type(exc)->name);
            out += ": ";
            ov_obj_print_helper(&print, exc, PRINT_STR);
        }
        return out;
    }

    // Each test gets a new fixture object, so this starts empty.
    std::string written_;

};

#define INT(i) OV_OBJ_NEW_SMALL_INT(i)

TEST_F(StreamTest, ReadWithAnyNegativeCountReadsEverything) {
    for (ov_int_t n : {-1, -2, -1000}) {
        // At most 3 bytes come per read, so these 11 bytes need at least four reads; a short read
        // must not be taken for the end.
        ov_obj_t s = make("hello world", 3);
        EXPECT_EQ(call(ov_stream_read_obj, {s, INT(n)}), "b'hello world'") << n;
    }
    EXPECT_EQ(call(ov_stream_read_obj, {make("abc", 1)}), "b'abc'");
    EXPECT_EQ(call(ov_stream_read_obj, {make("abcdef", 2), INT(5)}), "b'abcde'");
    // The stream ends before the count is reached, and what there is comes back without an error.
    EXPECT_EQ(call(ov_stream_read_obj, {make("ab", 2), INT(5)}), "b'ab'");
}

TEST_F(StreamTest, TryAgainGivesNoneOnlyWhenNothingWasRead) {
    EXPECT_EQ(call(ov_stream_read_obj, {make("abc", 1, false, 0)}), "None");
    // "ab" and "cd" are already read when the stream answers "try again" at position 4, so they
    // are returned rather than lost.
    EXPECT_EQ(call(ov_stream_read_obj, {make("abcdef", 2, false, 4)}), "b'abcd'");
    EXPECT_EQ(call(ov_stream_readline_obj, {make("ab\ncd", 1, false, 0)}), "None");
    EXPECT_EQ(call(ov_stream_read_obj, {make("abc", 1, false, 0), INT(2)}), "None");
}

TEST_F(StreamTest, TextReadCountsCharactersAcrossSplitSequences) {
    // "aé€😀b": 1, 2, 3, 4 and 1 bytes; one byte per transfer splits every sequence.
    const char *text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" "b";
    // The count is in characters: three of them take 1 + 2 + 3 = 6 bytes, so reading just three
    // bytes would fall short.
    EXPECT_EQ(call(ov_stream_read_obj, {make(text, 1, true), INT(3)}), "'a\xc3\xa9\xe2\x82\xac'");
    EXPECT_EQ(call(ov_stream_read_obj, {make(text, 2, true), INT(4)}), "'a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80'");
    EXPECT_EQ(call(ov_stream_read_obj, {make(text, 7, true), INT(10)}), "'a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" "b'");
}

TEST_F(StreamTest, WriteAndReadintoStayInsideTheBuffer) {
    ov_obj_t buf = ov_obj_new_bytes((const byte *)"abcdef", 6);
    ov_obj_t s = make("", 4);
    EXPECT_EQ(call(ov_stream_write_obj, {s, buf}), "6");
    EXPECT_EQ(call(ov_stream_write_obj, {s, buf, INT(2)}), "2");
    // With two numbers the first is the offset and the second the length: from offset 4 only 2 of
    // the 100 bytes exist, "ef". A single number, as above, is a length.
    EXPECT_EQ(call(ov_stream_write_obj, {s, buf, INT(4), INT(100)}), "2");
    EXPECT_EQ(call(ov_stream_write_obj, {s, buf, INT(100), INT(3)}), "0");
    EXPECT_EQ(call(ov_stream_write_obj, {s, buf, INT(1), INT(-3)}), "0");
    // The calls that returned 0 added nothing: this is "abcdef", "ab" and "ef".
    EXPECT_EQ(written_, "abcdefabef");

    ov_obj_t into = ov_obj_new_bytearray_of_zeros(4);
    EXPECT_EQ(call(ov_stream_readinto_obj, {make("0123456789", 3), into, INT(100)}), "4");
    // Only the first two bytes are replaced; the "23" left by the previous call stays, as the repr
    // below shows.
    EXPECT_EQ(call(ov_stream_readinto_obj, {make("xy", 3), into}), "2");
    std::string out;
    ov_print_t print = {&out, append_text};
    ov_obj_print_helper(&print, into, PRINT_REPR);
    EXPECT_EQ(out, "bytearray(b'xy23')");
}

TEST_F(StreamTest, LinesAndIteration) {
    ov_obj_t s = make("one\ntwo\n\nlast", 5);
    EXPECT_EQ(call(ov_stream_readline_obj, {s}), "b'one\\n'");
    // The limit stops the line before its newline, and the next readline goes on with "o\n".
    // Chunks of 5 reach past "one\n", so these calls also show that no byte beyond a newline is
    // lost.
    EXPECT_EQ(call(ov_stream_readline_obj, {s, INT(2)}), "b'tw'");
    EXPECT_EQ(call(ov_stream_readline_obj, {s}), "b'o\\n'");
    std::string out;
    ov_print_t print = {&out, append_text};
    // This object is not of the variable-argument kind that call() takes, so its C function is
    // called directly.
    ov_obj_print_helper(&print, ov_stream_readlines_obj.fun._1(s), PRINT_REPR);
    EXPECT_EQ(out, "[b'\\n', b'last']");

    // A stream is its own iterator, one line per step.
    ov_obj_t iter = ov_getiter(make("a\nb", 1, true), nullptr);
    std::string lines;
    ov_print_t lines_print = {&lines, append_text};
    // The end is told by a sentinel value, not by a raised StopIteration, so no handler is needed
    // here.
    for (ov_obj_t line; (line = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION;) {
        ov_obj_print_helper(&lines_print, line, PRINT_REPR);
    }
    EXPECT_EQ(lines, "'a\\n''b'");
}

TEST_F(StreamTest, SeekAndTell) {
    ov_obj_t s = make("abcdef", 6);
    EXPECT_EQ(call(ov_stream_seek_obj, {s, INT(2)}), "2");
    EXPECT_EQ(call(ov_stream_seek_obj, {s, INT(1), INT(1)}), "3");
    // Reading the byte at index 3 moves the position to 4, which tell then reports.
    EXPECT_EQ(call(ov_stream_read_obj, {s, INT(1)}), "b'd'");
    EXPECT_EQ(ov_obj_get_int(ov_stream_tell_obj.fun._1(s)), 4);
    // fake_ioctl accepts any offset, so this error has to come from the seek method before it asks
    // the stream.
    EXPECT_EQ(call(ov_stream_seek_obj, {s, INT(-1)}), "OSError: [Errno 22] Invalid argument");
    EXPECT_EQ(call(ov_stream_read_obj, {ov_const_none}), "OSError: stream operation not supported");
}

}  // namespace
