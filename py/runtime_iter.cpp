// The iteration protocol: getting an iterator, stepping it, unpacking sequences into the
// value stack, and resuming a delegated iterator for `yield from`.
#include "py/runtime.h"
#include "py/stream.h"

// Turns an object into an iterator, advances it and spreads its values into slots, using a type's
// native step function where its flags name one and Python-level methods otherwise. Both stepping
// entry points share one helper that chooses between the two routes, and unpacking is built on top
// of them, with a direct path for tuples and lists. Reaching the end is an ordinary result, not an
// exception; the value carried by StopIteration travels beside it in the per-thread
// stop_iteration_arg, which is cleared before each native step and read by ov_resume right after
// one.
static inline ov_iternext_fun_t native_step(const ov_obj_type_t *type) {
    unsigned kind = type->flags & OV_TYPE_FLAG_ITER_MASK;
    if (kind == OV_TYPE_FLAG_ITER_IS_ITERNEXT) {
        return (ov_iternext_fun_t)OV_OBJ_TYPE_GET_SLOT(type, iter);
    }
    if (kind == OV_TYPE_FLAG_ITER_IS_CUSTOM) {
        return ((const ov_getiter_iternext_custom_t *)OV_OBJ_TYPE_GET_SLOT(type, iter))->iternext;
    }
    if (kind == OV_TYPE_FLAG_ITER_IS_STREAM) {
        return ov_stream_unbuffered_iter;
    }
    return nullptr;
}

// iter_buf is storage the iterator may live in, so an iterator made in a caller's local buffer
// must not outlive that buffer. Pass null when it has to persist.
ov_obj_t ov_getiter(ov_obj_t obj, ov_obj_iter_buf_t *iter_buf) {
    const ov_obj_type_t *type = ov_obj_get_type(obj);
    unsigned kind = type->flags & OV_TYPE_FLAG_ITER_MASK;
    // These kinds are stepped directly on the object, so it serves as its own iterator and
    // iter_buf stays unused.
    if (kind == OV_TYPE_FLAG_ITER_IS_ITERNEXT || kind == OV_TYPE_FLAG_ITER_IS_STREAM) {
        return obj;
    }
    if (OV_OBJ_TYPE_HAS_SLOT(type, iter)) {
        ov_getiter_fun_t getiter;
        if (kind == OV_TYPE_FLAG_ITER_IS_CUSTOM) {
            getiter = ((const ov_getiter_iternext_custom_t *)OV_OBJ_TYPE_GET_SLOT(type, iter))->getiter;
        } else {
            getiter = (ov_getiter_fun_t)OV_OBJ_TYPE_GET_SLOT(type, iter);
        }
        // Instance types are left out: their getiter receives the null as it is, while other types
        // get a heap buffer to build in.
        if (iter_buf == nullptr && !(type->flags & OV_TYPE_FLAG_INSTANCE_TYPE)) {
            iter_buf = m_new_obj(ov_obj_iter_buf_t);
        }
        // A null result is not an error yet; it falls through to the `__getitem__` attempt below.
        ov_obj_t it = getiter(obj, iter_buf);
        if (it != OV_OBJ_NULL) {
            return it;
        }
    }
    ov_obj_t dest[2];
    ov_load_method_maybe(obj, OV_QSTR___getitem__, dest);
    if (dest[0] != OV_OBJ_NULL) {
        if (iter_buf == nullptr) {
            iter_buf = m_new_obj(ov_obj_iter_buf_t);
        }
        return ov_obj_new_getitem_iter(dest, iter_buf);
    }
    ov_raise_TypeError_varg(OV_ERROR_TEXT("'%q' object isn't iterable"), (qstr)type->name);
}

OV_NORETURN static void raise_not_iterator(ov_obj_t iter) {
    ov_raise_TypeError_varg(OV_ERROR_TEXT("'%q' object isn't an iterator"), (qstr)ov_obj_get_type_qstr(iter));
}

// A native step's result (*done set), or the __next__ method pair in dest.
static ov_obj_t step_or_next_method(ov_obj_t iter, ov_obj_t *dest, bool *done) {
    ov_iternext_fun_t step = native_step(ov_obj_get_type(iter));
    if (step != nullptr) {
        // Cleared first, so that a step which ends without setting a value cannot leave an earlier
        // iterator's value to be read as its own.
        OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_NULL;
        *done = true;
        return step(iter);
    }
    ov_load_method_maybe(iter, OV_QSTR___next__, dest);
    if (dest[0] == OV_OBJ_NULL) {
        raise_not_iterator(iter);
    }
    *done = false;
    // This null only fills the return slot; with *done false the caller must call the pair in dest
    // instead of taking it as the end.
    return OV_OBJ_NULL;
}

// Sets up no exception handler, so a StopIteration raised by `__next__` passes straight to the
// caller, whereas a native step still signals the end by its return value.
ov_obj_t ov_iternext_allow_raise(ov_obj_t iter) {
    ov_obj_t dest[2];
    bool done;
    ov_obj_t ret = step_or_next_method(iter, dest, &done);
    return done ? ret : ov_call_method_n_kw(0, 0, dest);
}

ov_obj_t ov_iternext(ov_obj_t iter) {
    OV_STACK_CHECK();
    ov_obj_t dest[2];
    bool done;
    ov_obj_t ret = step_or_next_method(iter, dest, &done);
    if (done) {
        return ret;
    }
    // Only the `__next__` route needs a handler, since there the end arrives as a raised exception
    // that must become a return value.
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_obj_t value = ov_call_method_n_kw(0, 0, dest);
        nlr_pop();
        return value;
    }
    ov_obj_t exc = OV_OBJ_FROM_PTR(nlr.ret_val);
    if (ov_obj_exception_match(exc, &ov_type_StopIteration)) {
        // Keeps the exception's value where a native step would leave it, so both routes report
        // the end alike.
        OV_STATE_THREAD(stop_iteration_arg) = ov_obj_exception_get_value(exc);
        return OV_OBJ_STOP_ITERATION;
    }
    // Anything other than StopIteration is a real error and continues to the next outer handler.
    nlr_jump(nlr.ret_val);
}

// ---- Unpacking --------------------------------------------------------------------------------

OV_NORETURN static void raise_need_more(size_t have) {
    // have is the count actually obtained: unpacking two values into three targets reports "need
    // more than 2 values".
    ov_raise_ValueError_varg(OV_ERROR_TEXT("need more than %d values to unpack"), (int)have);
}

OV_NORETURN static void raise_too_many(size_t expected) {
    ov_raise_ValueError_varg(OV_ERROR_TEXT("too many values to unpack (expected %d)"), (int)expected);
}

static inline bool is_tuple_or_list(ov_obj_t o) {
    return ov_obj_is_type(o, &ov_type_tuple) || ov_obj_is_type(o, &ov_type_list);
}

// items[0] receives the last value, so that the first ends on top of the value stack.
void ov_unpack_sequence(ov_obj_t seq, size_t num, ov_obj_t *items) {
    if (is_tuple_or_list(seq)) {
        size_t len;
        ov_obj_t *seq_items;
        ov_obj_get_array(seq, &len, &seq_items);
        if (len < num) {
            raise_need_more(len);
        }
        if (len > num) {
            raise_too_many(num);
        }
        for (size_t i = 0; i < num; i++) {
            // With num = 3 and (a, b, c), items becomes c, b, a.
            items[i] = seq_items[num - 1 - i];
        }
        return;
    }
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(seq, &iter_buf);
    for (size_t i = 0; i < num; i++) {
        ov_obj_t item = ov_iternext(iter);
        if (item == OV_OBJ_STOP_ITERATION) {
            raise_need_more(i);
        }
        items[num - 1 - i] = item;
    }
    // One step beyond num is the only way to notice a surplus, so an iterator with extra values
    // loses one more before the error.
    if (ov_iternext(iter) != OV_OBJ_STOP_ITERATION) {
        raise_too_many(num);
    }
}

// num_in = before + 256 * after: `before` leading values, a list of the middle, `after` trailing.
void ov_unpack_ex(ov_obj_t seq, size_t num_in, ov_obj_t *items) {
    size_t before = num_in & 0xff;
    size_t after = num_in >> 8;
    if (is_tuple_or_list(seq)) {
        size_t len;
        ov_obj_t *seq_items;
        ov_obj_get_array(seq, &len, &seq_items);
        if (len < before + after) {
            raise_need_more(len);
        }
        for (size_t i = 0; i < after; i++) {
            items[i] = seq_items[len - 1 - i];
        }
        // The length check above keeps this subtraction from wrapping. For before = 1, after = 2
        // and [a, b, c, d, e], items becomes e, d, [b, c], a.
        items[after] = ov_obj_new_list(len - before - after, seq_items + before);
        for (size_t i = 0; i < before; i++) {
            items[after + 1 + i] = seq_items[before - 1 - i];
        }
        return;
    }
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(seq, &iter_buf);
    for (size_t i = 0; i < before; i++) {
        ov_obj_t item = ov_iternext(iter);
        if (item == OV_OBJ_STOP_ITERATION) {
            raise_need_more(i);
        }
        // Fills from the highest slot, before + after, downwards, leaving slot after for the list.
        items[before + after - i] = item;
    }
    // The iterator's length is unknown, so the middle and the trailing values are collected
    // together and separated once the end is reached.
    ov_obj_t rest = ov_obj_new_list(0, nullptr);
    ov_obj_t item;
    while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
        ov_obj_list_append(rest, item);
    }
    size_t rest_len;
    ov_obj_t *rest_items;
    ov_obj_list_get(rest, &rest_len, &rest_items);
    if (rest_len < after) {
        raise_need_more(before + rest_len);
    }
    items[after] = rest;
    for (size_t i = 0; i < after; i++) {
        items[i] = rest_items[rest_len - 1 - i];
    }
    // Must follow the copy above, which reads the tail being cut off. With after = 2, a rest of
    // [b, c, d, e] gives up e and d, then shrinks to [b, c] in its slot.
    ov_obj_list_set_len(rest, rest_len - after);
}

// ---- Resuming a delegated iterator ------------------------------------------------------------

ov_vm_return_kind_t ov_resume(ov_obj_t self_in, ov_obj_t send_value, ov_obj_t throw_value, ov_obj_t *ret_val) {
    const ov_obj_type_t *type = ov_obj_get_type(self_in);
    if (type == &ov_type_gen_instance || type == &ov_type_coro_instance) {
        return ov_obj_gen_resume(self_in, send_value, throw_value, ret_val);
    }
    ov_obj_t dest[3];
    if (throw_value == OV_OBJ_NULL) {
        ov_iternext_fun_t step = native_step(type);
        // A native step has no way to receive a value, so anything but None goes on to the `send`
        // method.
        if (send_value == ov_const_none && step != nullptr) {
            OV_STATE_THREAD(stop_iteration_arg) = OV_OBJ_NULL;
            ov_obj_t ret = step(self_in);
            if (ret != OV_OBJ_STOP_ITERATION) {
                *ret_val = ret;
                return OV_VM_RETURN_YIELD;
            }
            ov_obj_t arg = OV_STATE_THREAD(stop_iteration_arg);
            *ret_val = arg != OV_OBJ_NULL ? arg : ov_const_none;
            return OV_VM_RETURN_NORMAL;
        }
        if (send_value == ov_const_none) {
            // A StopIteration from this call, or from `send` below, is not caught here; it leaves
            // as an exception instead of a return kind.
            ov_load_method_maybe(self_in, OV_QSTR___next__, dest);
            if (dest[0] != OV_OBJ_NULL) {
                *ret_val = ov_call_method_n_kw(0, 0, dest);
                return OV_VM_RETURN_YIELD;
            }
        }
        ov_load_method(self_in, OV_QSTR_send, dest);
        dest[2] = send_value;
        *ret_val = ov_call_method_n_kw(1, 0, dest);
        return OV_VM_RETURN_YIELD;
    }
    // GeneratorExit asks the iterator to finish, so it is closed, and the exception itself is not
    // passed on to it.
    if (ov_obj_exception_match(throw_value, &ov_type_GeneratorExit)) {
        ov_load_method_maybe(self_in, OV_QSTR_close, dest);
        if (dest[0] != OV_OBJ_NULL) {
            ov_call_method_n_kw(0, 0, dest);
            *ret_val = ov_const_none;
            return OV_VM_RETURN_NORMAL;
        }
    } else {
        ov_load_method_maybe(self_in, OV_QSTR_throw, dest);
        if (dest[0] != OV_OBJ_NULL) {
            dest[2] = throw_value;
            *ret_val = ov_call_method_n_kw(1, 0, dest);
            return OV_VM_RETURN_YIELD;
        }
    }
    // Reached when the iterator lacks the `close` or `throw` method looked up above. The exception
    // is handed back through ret_val, not raised; StopIteration is replaced first, so it cannot
    // pass for a normal end.
    if (ov_obj_exception_match(throw_value, &ov_type_StopIteration)) {
        *ret_val = ov_obj_new_exception_msg(&ov_type_RuntimeError, OV_ERROR_TEXT("generator raised StopIteration"));
    } else {
        *ret_val = ov_make_raise_obj(throw_value);
    }
    return OV_VM_RETURN_EXCEPTION;
}
