# A scheduler of tasks exchanging packets, in the manner of the classic OS simulation benchmark.
class Packet:
    def __init__(self, link, ident, kind):
        self.link = link
        self.ident = ident
        self.kind = kind
        self.datum = 0
        self.data = [0] * 4

    def append_to(self, lst):
        self.link = None
        if lst is None:
            return self
        p = lst
        while p.link is not None:
            p = p.link
        p.link = self
        return lst

class Task:
    def __init__(self, ident, prio, wkq):
        self.ident = ident
        self.prio = prio
        self.wkq = wkq
        self.count = 0

    def run(self, pkt):
        self.count += 1
        if pkt is not None:
            pkt.datum = (pkt.datum + self.prio * 7 + self.count) % 1000
        return pkt

class Scheduler:
    def __init__(self):
        self.tasks = {}
        self.hold = 0

    def add(self, task):
        self.tasks[task.ident] = task

    def schedule(self, rounds):
        total = 0
        queue = None
        for i in range(8):
            queue = Packet(None, i % 4, i % 2).append_to(queue)
        for r in range(rounds):
            for ident in sorted(self.tasks):
                t = self.tasks[ident]
                pkt = queue
                if pkt is not None:
                    queue = pkt.link
                    pkt = t.run(pkt)
                    total += pkt.datum
                    queue = pkt.append_to(queue)
                else:
                    self.hold += 1
        return total, self.hold, [self.tasks[i].count for i in sorted(self.tasks)]

s = Scheduler()
for i in range(5):
    s.add(Task(i, i + 1, None))
print(s.schedule(200))
