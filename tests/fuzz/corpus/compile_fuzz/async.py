async def f(a):
    async with a as b, c:
        return b
    async for x in a:
        if x:
            break
        async for y in x:
            continue
    else:
        pass
    await g()
