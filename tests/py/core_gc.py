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
