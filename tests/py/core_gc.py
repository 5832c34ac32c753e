# The collector seen from Python: automatic collection off, growth by further areas,
# and memory handed back after the objects are gone.
import gc
gc.collect()
base = gc.mem_alloc()
gc.disable()
print(gc.isenabled())
keep = [bytearray(1000) for i in range(300)]
print(gc.mem_alloc() > base + 300000)
free_full = gc.mem_free()
# The collector also treats stale native-stack words as roots (a sanitizer build leaves more
# of them): emptied first, the list cannot keep its 300 buffers alive through such a word.
keep.clear()
del keep
gc.collect()
print(gc.mem_alloc() < base + 10000, gc.mem_free() > 0)
gc.enable()
print(gc.isenabled(), gc.collect())
class Fin:
    def __del__(self):
        print("finalised")
f = Fin()
f = None
gc.collect()
print("end")
