f(*a, **k)
o.m(1, *a, k=2)
