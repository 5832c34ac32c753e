# A discrete-event simulation: processes are generators that yield commands to a scheduler
# (sleep, wait for a signal, send a message), with a priority queue of timed events.

class Sleep:
    def __init__(self, ticks):
        self.ticks = ticks


class Wait:
    def __init__(self, signal):
        self.signal = signal


class Fire:
    def __init__(self, signal, value=None):
        self.signal = signal
        self.value = value


class Stop(Exception):
    pass


class Scheduler:
    def __init__(self):
        self.now = 0
        self.queue = []      # (time, seq, process, value)
        self.waiting = {}    # signal -> [process]
        self.seq = 0
        self.log = []
        self.finished = []

    def spawn(self, name, gen, at=0):
        self._schedule(at, (name, gen), None)

    def _schedule(self, t, proc, value):
        self.seq += 1
        entry = (t, self.seq, proc, value)
        i = len(self.queue)
        while i > 0 and self.queue[i - 1][:2] > entry[:2]:
            i -= 1
        self.queue.insert(i, entry)

    def emit(self, text):
        line = "t=%3d %s" % (self.now, text)
        self.log.append(line)
        print(line)

    def run(self, until=1000):
        steps = 0
        while self.queue:
            t, _, proc, value = self.queue.pop(0)
            if t > until:
                self.emit("time limit reached with %d pending" % (len(self.queue) + 1))
                break
            self.now = t
            name, gen = proc
            try:
                cmd = gen.send(value)
            except StopIteration as e:
                self.finished.append((name, e.value))
                self.emit("%s finished -> %r" % (name, e.value))
                continue
            except Stop as e:
                self.emit("%s stopped: %s" % (name, e))
                continue
            steps += 1
            if isinstance(cmd, Sleep):
                self._schedule(self.now + cmd.ticks, proc, self.now + cmd.ticks)
            elif isinstance(cmd, Wait):
                self.waiting.setdefault(cmd.signal, []).append(proc)
            elif isinstance(cmd, Fire):
                woken = self.waiting.pop(cmd.signal, [])
                for p in woken:
                    self._schedule(self.now, p, cmd.value)
                self._schedule(self.now, proc, len(woken))
            else:
                raise TypeError("bad command from %s: %r" % (name, cmd))
        return steps


def ticker(sched, name, period, count):
    for i in range(count):
        now = yield Sleep(period)
        sched.emit("%s tick %d (woke at %d)" % (name, i, now))
    return count


def producer(sched, items):
    made = []
    for item in items:
        yield Sleep(3)
        n = yield Fire("item", item)
        sched.emit("produced %r for %d waiter(s)" % (item, n))
        made.append(item)
    yield Fire("item", None)
    return len(made)


def consumer(sched, name):
    got = []
    while True:
        item = yield Wait("item")
        if item is None:
            sched.emit("%s sees end after %s" % (name, got))
            return got
        got.append(item)
        sched.emit("%s got %r" % (name, item))
        yield Sleep(1)


def pipeline_stage(sched):
    total = yield from sub_task(sched, "phase-1", 2)
    total += yield from sub_task(sched, "phase-2", 3)
    sched.emit("pipeline total %d" % total)
    return total


def sub_task(sched, label, n):
    acc = 0
    for i in range(n):
        yield Sleep(5)
        acc += (i + 1) * 10
        sched.emit("%s step %d acc=%d" % (label, i, acc))
    return acc


def faulty(sched):
    yield Sleep(4)
    try:
        yield Sleep(2)
        raise Stop("overheated")
    finally:
        sched.emit("faulty cleans up")


def watchdog(sched, limit):
    seen = 0
    try:
        while True:
            yield Sleep(limit)
            seen += 1
            sched.emit("watchdog %d" % seen)
    except GeneratorExit:
        print("watchdog closed")
        raise


s = Scheduler()
s.spawn("fast", ticker(s, "fast", 2, 4))
s.spawn("slow", ticker(s, "slow", 7, 3), at=1)
s.spawn("prod", producer(s, ["apple", "pear", (1, 2), 42]))
s.spawn("c1", consumer(s, "c1"))
s.spawn("c2", consumer(s, "c2"), at=5)
s.spawn("pipe", pipeline_stage(s))
s.spawn("faulty", faulty(s))
wd = watchdog(s, 9)
s.spawn("wd", wd)
steps = s.run(until=40)
print("steps:", steps, "now:", s.now, "log lines:", len(s.log))
print("finished:", s.finished)
print("still waiting:", sorted((k, len(v)) for k, v in s.waiting.items()))
wd.close()
wd.close()
print("closed twice fine")


def numbers():
    n = 0
    while True:
        cmd = yield n
        if cmd == "reset":
            n = 0
        elif cmd == "skip":
            n += 10
        else:
            n += 1


g = numbers()
print([next(g), next(g), g.send("skip"), next(g), g.send("reset"), next(g)])


def chain(*gens):
    for gg in gens:
        yield from gg


def take(n, it):
    out = []
    for x in it:
        if len(out) == n:
            break
        out.append(x)
    return out


print(take(7, chain(range(3), "ab", (x * x for x in range(4)))))
gen = (i for i in range(3))
print(list(gen), list(gen))
bad = Scheduler()
bad.spawn("oops", iter([1]) if False else (x for x in [Sleep(1), "nonsense"]))
try:
    bad.run()
except TypeError as e:
    print("TypeError:", e)
