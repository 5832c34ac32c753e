# The exception hierarchy, arguments, chaining attributes and OSError's fields.
for cls in (ValueError, KeyError, IndexError, ZeroDivisionError, OverflowError, BrokenPipeError,
            TimeoutError, NotImplementedError, IndentationError, UnicodeError, FutureWarning,
            StopIteration, GeneratorExit, KeyboardInterrupt, SystemExit, MemoryError):
    print(cls.__name__, issubclass(cls, Exception), issubclass(cls, BaseException))
print(issubclass(BrokenPipeError, OSError), issubclass(IndexError, LookupError))
print(issubclass(KeyError, ArithmeticError), isinstance(ValueError(), Exception))
e = ValueError(1, 'two')
print(e.args, str(e), str(ValueError()), str(ValueError('x')), ValueError().args)
print(StopIteration(5).value, StopIteration().value)
o = OSError(2, 'nope', 'f.txt')
print(o.errno, o.strerror, o.filename)
try:
    try:
        1 // 0
    except ZeroDivisionError:
        raise KeyError('k')
except KeyError as k:
    print(type(k.__context__).__name__, k.__cause__, k.__suppress_context__)
try:
    try:
        [][1]
    except IndexError as i:
        raise ValueError('v') from i
except ValueError as v:
    print(type(v.__cause__).__name__, v.__suppress_context__)
try:
    raise ValueError('w') from None
except ValueError as v:
    print(v.__cause__, v.__suppress_context__)
e = RuntimeError('r')
print(e.__traceback__)
e.__traceback__ = None
print(e.__traceback__)
for attr in ('__cause__', '__context__', '__traceback__'):
    try:
        setattr(e, attr, 5)
    except TypeError:
        print(attr, 'refused')
try:
    raise MemoryError
except MemoryError as m:
    print(type(m).__name__, m.args)
