# int() of instances of float and int subclasses takes the number they hold; a subclass's own
# __int__ or __index__ still decides.
class F(float):
    pass


class I(int):
    pass


class G(float):
    def __int__(self):
        return 42


for v in (F(2.5), F(-2.5), F(0.0), F(1e6), I(7), I(-3), G(1.5)):
    r = int(v)
    print(type(r).__name__, r)
try:
    int(F(float("inf")))
except OverflowError as e:
    print("OverflowError")
try:
    int(F(float("nan")))
except ValueError as e:
    print("ValueError")
