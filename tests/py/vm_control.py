# Control flow through try/finally: returns, breaks and continues that pass finally blocks,
# returns replaced in a finally, exceptions swallowed by a jump out of a finally.
log = []

def ret_in_loop():
    for i in [1, 2, 3]:
        try:
            if i == 2:
                return i
        finally:
            log.append(i)
print(ret_in_loop(), log)

def finally_replaces_return():
    try:
        return "try"
    finally:
        return "finally"
print(finally_replaces_return())

def nested_break():
    out = []
    for i in [1, 2, 3]:
        try:
            try:
                if i == 2:
                    break
            finally:
                out.append(("inner", i))
        finally:
            out.append(("outer", i))
    out.append(("after", i))
    return out
print(nested_break())

def continue_through_finally():
    r = []
    for i in [1, 2, 3]:
        try:
            if i == 2:
                continue
            r.append(i)
        finally:
            r.append(-i)
    return r
print(continue_through_finally())

def break_swallows_exception():
    for i in [1, 2]:
        try:
            raise ValueError(i)
        finally:
            break
    return "swallowed"
print(break_swallows_exception())

def return_in_finally_of_except():
    try:
        try:
            raise KeyError("k")
        except KeyError:
            return "from except"
        finally:
            log.append("fin")
    finally:
        log.append("outer fin")
print(return_in_finally_of_except(), log[-2:])

def while_else(n):
    i = 0
    while i < n:
        if i == 5:
            break
        i += 1
    else:
        return "no break", i
    return "break", i
print(while_else(3), while_else(10))

def for_else(items):
    for x in items:
        if x < 0:
            break
    else:
        return "all positive"
    return "found", x
print(for_else([1, 2]), for_else([1, -1, 2]), for_else([]))

def deep_loops():
    total = 0
    for i in range(4):
        for j in range(4):
            try:
                if j == i:
                    continue
                if i + j > 4:
                    break
                total += i * 10 + j
            finally:
                total += 1000
    return total
print(deep_loops())

def return_through_two_finallies():
    try:
        try:
            return 1
        finally:
            log.append("a")
    finally:
        log.append("b")
print(return_through_two_finallies(), log[-2:])

# Conditional expressions and short circuits keep the right operand.
print(0 or "x", 1 and 0, None or [] or 5, 3 if [] else 4, not 0)
x = 5
print(1 < x < 10, 1 < x > 10, x == 5 == 5)
