# An uncaught exception: one traceback entry per frame, at the line of the failing
# instruction; a re-raise from a finally block or by a bare raise adds no entry.
def inner(x):
    y = x + 1
    return y / 0

def middle():
    try:
        inner(1)
    finally:
        print("cleanup")

def outer():
    try:
        middle()
    except ZeroDivisionError:
        print("seen")
        raise

print("start")
outer()
print("not reached")
