# Bank accounts with classes, properties, custom exceptions and a transaction log.

class BankError(Exception):
    pass


class InsufficientFunds(BankError):
    def __init__(self, account, amount):
        super().__init__("account %s: cannot withdraw %d, balance is %d" % (account.number, amount, account.balance))
        self.account = account
        self.amount = amount


class AccountFrozen(BankError):
    pass


class Money:
    """Whole cents, printed as dollars."""

    def __init__(self, cents):
        self.cents = cents

    def __add__(self, other):
        return Money(self.cents + (other.cents if isinstance(other, Money) else other))

    __radd__ = __add__

    def __sub__(self, other):
        return Money(self.cents - (other.cents if isinstance(other, Money) else other))

    def __eq__(self, other):
        return isinstance(other, Money) and self.cents == other.cents

    def __lt__(self, other):
        return self.cents < other.cents

    def __gt__(self, other):
        return self.cents > other.cents

    def __hash__(self):
        return hash(self.cents)

    def __bool__(self):
        return self.cents != 0

    def __str__(self):
        sign = "-" if self.cents < 0 else ""
        c = abs(self.cents)
        return "%s$%d.%02d" % (sign, c // 100, c % 100)

    def __repr__(self):
        return "Money(%d)" % self.cents


class Account:
    _next_number = 1000
    kind = "basic"
    fee = 0

    def __init__(self, owner, opening=0):
        Account._next_number += 1
        self.number = "%s-%d" % (self.kind[0].upper(), Account._next_number)
        self.owner = owner
        self._balance = 0
        self.frozen = False
        self.log = []
        if opening:
            self.deposit(opening, "opening")

    @property
    def balance(self):
        return self._balance

    def _record(self, what, amount, memo):
        self.log.append((len(self.log) + 1, what, amount, self._balance, memo))

    def _check(self):
        if self.frozen:
            raise AccountFrozen("account %s is frozen" % self.number)

    def deposit(self, amount, memo=""):
        self._check()
        if amount <= 0:
            raise ValueError("deposit must be positive, got %d" % amount)
        self._balance += amount
        self._record("dep", amount, memo)
        return self._balance

    def withdraw(self, amount, memo=""):
        self._check()
        total = amount + self.fee
        if total > self.available():
            raise InsufficientFunds(self, total)
        self._balance -= total
        self._record("wd", -total, memo)
        return self._balance

    def available(self):
        return self._balance

    def month_end(self):
        pass

    def __repr__(self):
        return "<%s %s %s %s>" % (type(self).__name__, self.number, self.owner, Money(self._balance))


class Savings(Account):
    kind = "savings"
    rate_bp = 150  # basis points a year

    def month_end(self):
        interest = self._balance * self.rate_bp // 12 // 10000
        if interest:
            self._balance += interest
            self._record("int", interest, "interest")


class Checking(Account):
    kind = "checking"
    fee = 25

    def __init__(self, owner, opening=0, overdraft=0):
        self.overdraft = overdraft
        super().__init__(owner, opening)

    def available(self):
        return self._balance + self.overdraft

    def month_end(self):
        if self._balance < 0:
            charge = 500
            self._balance -= charge
            self._record("chg", -charge, "overdraft charge")


class Bank:
    def __init__(self, name):
        self.name = name
        self.accounts = []
        self.failures = []

    def open(self, cls, *args, **kwargs):
        acct = cls(*args, **kwargs)
        self.accounts.append(acct)
        return acct

    def find(self, number):
        for a in self.accounts:
            if a.number == number:
                return a
        raise KeyError(number)

    def transfer(self, src, dst, amount):
        try:
            src.withdraw(amount, "to " + dst.number)
        except BankError as e:
            self.failures.append((src.number, dst.number, amount, type(e).__name__))
            print("  transfer failed:", e)
            return False
        else:
            dst.deposit(amount, "from " + src.number)
            return True
        finally:
            print("  transfer %s -> %s of %s attempted" % (src.number, dst.number, Money(amount)))

    def month_end(self):
        for a in self.accounts:
            a.month_end()

    def total(self):
        return sum((Money(a.balance) for a in self.accounts), Money(0))

    def __iter__(self):
        return iter(sorted(self.accounts, key=lambda a: a.number))

    def __len__(self):
        return len(self.accounts)

    def __contains__(self, number):
        return any(a.number == number for a in self.accounts)


bank = Bank("First Board Bank")
alice = bank.open(Savings, "alice", 100000)
bob = bank.open(Checking, "bob", 5000, overdraft=10000)
carol = bank.open(Account, "carol")
dave = bank.open(Checking, owner="dave", opening=250)
print(len(bank), "accounts;", bank.total())
for a in bank:
    print(" ", a, a.kind, a.fee, Money(a.available()))

ops = [
    ("dep", carol, 1234),
    ("wd", bob, 12000),
    ("wd", dave, 1000),
    ("xfer", alice, carol, 25000),
    ("xfer", dave, alice, 500),
    ("dep", carol, -5),
    ("wd", carol, 99999),
    ("xfer", bob, carol, 2000),
]
for op in ops:
    kind = op[0]
    try:
        if kind == "dep":
            print("deposit", op[1].number, Money(op[2]), "->", Money(op[1].deposit(op[2])))
        elif kind == "wd":
            print("withdraw", op[1].number, Money(op[2]), "->", Money(op[1].withdraw(op[2])))
        else:
            print("transfer", op[1].number, op[2].number, Money(op[3]))
            print("  ok" if bank.transfer(op[1], op[2], op[3]) else "  refused")
    except InsufficientFunds as e:
        print("insufficient:", e, "| short by", Money(e.amount - e.account.available()))
    except ValueError as e:
        print("bad value:", e)

carol.frozen = True
try:
    carol.deposit(100)
except BankError as e:
    print(type(e).__name__, "-", e, "| is BankError:", isinstance(e, BankError))
carol.frozen = False

for month in range(1, 4):
    bank.month_end()
    print("after month", month, ":", ", ".join(str(Money(a.balance)) for a in bank))

print("total", bank.total(), "| richest", max(bank.accounts, key=lambda a: a.balance).owner)
print("in bank:", alice.number in bank, "Z-1" in bank)
try:
    bank.find("Z-1")
except KeyError as e:
    print("no such account", e.args[0])

print("failures:")
for f in bank.failures:
    print("  %-10s %-10s %8s %s" % (f[0], f[1], Money(f[2]), f[3]))

for a in bank:
    print("statement for", a.owner, a.number)
    for n, what, amount, bal, memo in a.log:
        print("  %2d %-4s %10s %10s  %s" % (n, what, Money(amount), Money(bal), memo))
    deposits = [e[2] for e in a.log if e[2] > 0]
    print("  deposits:", len(deposits), "sum", sum(deposits, Money(0)) if deposits else Money(0))

balances = sorted((Money(a.balance) for a in bank.accounts), reverse=True)
print(balances, Money(5) == Money(5), Money(5) != Money(6), bool(Money(0)), len({Money(1), Money(1), Money(2)}))
try:
    alice.balance = 5
except AttributeError:
    print("balance is read-only")
