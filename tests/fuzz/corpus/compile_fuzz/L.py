while True:
    f()
if False:
    g()
if True:
    h()
else:
    k()
5
x
