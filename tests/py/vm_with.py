# with blocks: __enter__'s value, __exit__ on normal exit, on an exception (suppressed when
# it returns true), and on a return, break or continue passing through.
log = []

class CM:
    def __init__(self, name, swallow=False):
        self.name = name
        self.swallow = swallow
    def __enter__(self):
        log.append(("enter", self.name))
        return self.name
    def __exit__(self, t, v, tb):
        log.append(("exit", self.name, t, v.args if v is not None else None))
        return self.swallow

def show():
    for entry in log:
        print(entry)
    log.clear()

with CM("plain") as value:
    log.append(("body", value))
show()

with CM("swallowing", True):
    raise ValueError("gone")
log.append("after swallowed")
show()

try:
    with CM("passing"):
        raise KeyError("k")
except KeyError as e:
    log.append(("caught", e.args))
show()

for i in [1, 2, 3]:
    with CM(i):
        if i == 1:
            continue
        if i == 2:
            break
log.append(("after loop", i))
show()

def returning():
    with CM("outer"):
        with CM("inner"):
            return "value"
log.append(returning())
show()

def exit_raises():
    class Bad:
        def __enter__(self):
            return self
        def __exit__(self, *a):
            raise TypeError("from exit")
    try:
        with Bad():
            raise ValueError("from body")
    except TypeError as e:
        return e.args, e.__context__.args
print(exit_raises())

# A with block whose __enter__ fails never calls __exit__.
class NoEnter:
    def __enter__(self):
        raise RuntimeError("enter failed")
    def __exit__(self, *a):
        log.append("exit called")
try:
    with NoEnter():
        pass
except RuntimeError as e:
    print(e.args, log)
