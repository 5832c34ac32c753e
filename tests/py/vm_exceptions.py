# Exception handling: matching, chaining through __context__ and __cause__, bare raise,
# exceptions raised inside handlers, and StopIteration outside a for loop.
def chain_context():
    try:
        try:
            raise ValueError("a")
        except ValueError:
            raise TypeError("b")
    except TypeError as e:
        return e.args, e.__context__.args, e.__cause__
print(chain_context())

def chain_cause():
    try:
        raise KeyError("k") from IndexError("i")
    except KeyError as e:
        return e.__cause__.args, e.__context__, e.__suppress_context__
print(chain_cause())

def nested_handler_context():
    try:
        raise ValueError(1)
    except ValueError:
        try:
            raise KeyError(2)
        except KeyError as e:
            return e.__context__.args
print(nested_handler_context())

def reraise():
    try:
        raise ValueError("x")
    except ValueError:
        raise
try:
    reraise()
except ValueError as e:
    print("reraised", e.args)

def match_tuple(exc):
    try:
        raise exc
    except (KeyError, IndexError) as e:
        return "lookup", e.__class__ is exc
    except ArithmeticError:
        return "arith"
    except Exception:
        return "other"
print(match_tuple(KeyError), match_tuple(IndexError), match_tuple(ZeroDivisionError), match_tuple(ValueError))

# An exception class is raised as a new instance.
try:
    raise ValueError
except ValueError as e:
    print("instance", e.args)

# Handler state is restored after the except clause.
def after_handler():
    try:
        raise ValueError("first")
    except ValueError:
        pass
    try:
        raise TypeError("second")
    except TypeError as e:
        return e.__context__
print(after_handler())

# An exception in finally replaces the one in flight.
def finally_raises():
    try:
        raise ValueError("lost")
    finally:
        raise KeyError("kept")
try:
    finally_raises()
except KeyError as e:
    print("kept", e.__context__.args)

# A StopIteration raised outside a for loop is an ordinary exception.
def stop():
    raise StopIteration(7)
try:
    for x in [1]:
        stop()
except StopIteration as e:
    print("stop", e.args)

# Exceptions leave the interpreter usable: deep recursion, then normal calls again.
def rec(n):
    return rec(n + 1)
try:
    rec(0)
except RuntimeError:
    print("recursion stopped")
print(sum_to(10) if False else "still running")

# Raising something that is not an exception.
try:
    raise 5
except TypeError:
    print("not an exception")

# An error of an operation inside an except clause is chained to the handled exception,
# also when it leaves the function; a context set where it was raised is kept.
def op_in_handler():
    try:
        raise KeyError("handled")
    except KeyError:
        return 1 // 0
try:
    op_in_handler()
except ZeroDivisionError as e:
    print("op context", e.__context__.args)

def raises_with_context():
    try:
        raise IndexError("inner")
    except IndexError:
        raise ValueError("outer")
try:
    raise KeyError("caller")
except KeyError:
    try:
        raises_with_context()
    except ValueError as e:
        print("kept", e.__context__.args)
