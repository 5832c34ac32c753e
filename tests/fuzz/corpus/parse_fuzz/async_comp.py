async def f():
    async with a as b:
        await c
    async for d in e:
        yield d
    lst = [x for x in y if x if not x]
    g = {k: v for k, v in z}
    s = {*a, *b}
    return (yield from q)
