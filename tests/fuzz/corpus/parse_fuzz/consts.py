FOO = const(3)
_BAR = const(FOO * 2)
x = FOO + _BAR
import errno
y = errno.ENOENT
z = (1, 2, (3, 4), ())
