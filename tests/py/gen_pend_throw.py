# pend_throw: an exception queued for the generator's next resumption.
def g():
    try:
        yield 1
        yield 2
    except KeyError as e:
        yield "got " + repr(e.args)
it = g()
print(next(it))
print(it.pend_throw(KeyError("a")))
print(it.pend_throw(KeyError("b")).args)
print(next(it))
