# The monotonic clocks move forward, and sleep lasts at least as long as asked.
import time

a = time.monotonic()
n = time.monotonic_ns()
print(type(a).__name__, type(n).__name__, a >= 0, n >= 0)
time.sleep(0.05)
b = time.monotonic()
m = time.monotonic_ns()
print(b >= a + 0.045, m - n >= 45000000)
time.sleep(0)
time.sleep(False)
time.sleep(1 / 1000)
print(time.monotonic_ns() >= m)
