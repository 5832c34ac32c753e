try:
    import a.b as c
    from ..d import (e, f,)
except (E, F) as g:
    raise X from None
finally:
    del h[1:2, ::3]
