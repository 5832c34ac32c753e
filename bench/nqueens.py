# N-queens: counts every placement on an n x n board by backtracking over permutations,
# and folds the solutions' column tuples into the checksum.
import sys


def solve(n):
    cols = list(range(n))
    count = 0
    digest = 0
    placed = [0] * n
    used_col = [False] * n
    used_d1 = [False] * (2 * n)
    used_d2 = [False] * (2 * n)

    def place(row):
        nonlocal count, digest
        if row == n:
            count += 1
            digest = (digest * 31 + sum(c * (i + 1) for i, c in enumerate(placed))) % 1000000007
            return
        for c in cols:
            if not used_col[c] and not used_d1[row + c] and not used_d2[row - c + n]:
                used_col[c] = used_d1[row + c] = used_d2[row - c + n] = True
                placed[row] = c
                place(row + 1)
                used_col[c] = used_d1[row + c] = used_d2[row - c + n] = False

    place(0)
    return count, digest


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 12
    total = 0
    for size in range(4, n + 1):
        count, digest = solve(size)
        total = (total * 7 + count + digest) % 1000000007
        last = count
    print("nqueens", n, last, total)


main()
