# Float arithmetic in a tight loop: the midpoint rule for the integral of 4/(1+x*x) on [0, 1]
# (pi), plus a polynomial evaluated by Horner's rule, summed in short blocks so that rounding
# stays small in single precision too.
import sys


def integrate(n):
    h = 1.0 / n
    total = 0.0
    poly = 0.0
    i = 0
    while i < n:
        block = 0.0
        pblock = 0.0
        end = min(i + 256, n)
        while i < end:
            x = (i + 0.5) * h
            block += 4.0 / (1.0 + x * x)
            pblock += ((0.5 * x - 1.25) * x + 2.0) * x - 0.75
            i += 1
        total += block
        poly += pblock
    return total * h, poly * h


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1500000
    pi, poly = integrate(n)
    # The polynomial integrates to 0.5/4 - 1.25/3 + 2/2 - 0.75 = -0.041666...
    print("float_loop", n, "%.4f" % pi, "%.3f" % poly)


main()
