# Imports of packages, submodules, relative imports, failures and the registry.
import sys
import _imp_pkg
print(_imp_pkg.value, _imp_pkg.__name__)
import _imp_pkg.mod_a
print(_imp_pkg.mod_a.name)
from _imp_pkg import mod_b
print(mod_b.name, "_imp_pkg.mod_b" in sys.modules)
from _imp_pkg.sub import leaf
print(leaf.name)
m = __import__("_imp_pkg.sub")
print(m is _imp_pkg)
m = __import__("_imp_pkg.sub", None, None, ("x",))
print(m is _imp_pkg.sub)

for attempt in range(2):
    try:
        import _imp_fails
    except ValueError as e:
        print("failed:", e, "_imp_fails" in sys.modules)

import _imp_cycle_a
print(_imp_cycle_a.x, _imp_cycle_a._imp_cycle_b.y)

try:
    import _imp_missing
except ImportError as e:
    print("ImportError")
try:
    from _imp_pkg import nothing_here
except ImportError as e:
    print("ImportError")

sys.modules["_fake"] = [1, 2]
import _fake
print(_fake)
from _fake import append
append(3)
print(_fake)
