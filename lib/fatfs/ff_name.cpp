// FAT library: names. UTF-8 paths to UTF-16 long names and 8.3 short names, and back.
#include "lib/fatfs/ff_internal.h"

// Short names with bytes above 0x7F are read as code page 437, the FAT default.
static constexpr WCHAR cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ASCII bytes map to themselves and the rest index the table from 0x80, so byte 0xE1 reads slot
// 0x61 and gives 0x00DF.
WCHAR ff_oem2uni(BYTE c) { return c < 0x80 ? c : cp437_high[c - 0x80]; }

// Upper case for name comparison: Latin-1, Latin Extended-A, Greek, Cyrillic and full-width Latin.
WCHAR ff_wtoupper(WCHAR c) {
    if (c < 0x80) {
        return c >= 'a' && c <= 'z' ? (WCHAR)(c - 0x20) : c;
    }
    if (c < 0x100) {
        // 0xF7 is the division sign sitting among the lower-case letters, so the fixed distance of
        // 0x20 must not be applied to it.
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
            return (WCHAR)(c - 0x20);
        }
        // The capital of 0xFF lies outside Latin-1, so no offset within this block reaches it.
        return c == 0xFF ? (WCHAR)0x178 : c;
    }
    if (c < 0x180) {
        bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // These codes have no partner next to them. The parity rule below would turn 0x131 into
        // 0x130, a different letter.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x178 || c == 0x17F) {
            return c;
        }
        // Most pairs here have the capital on the even code, so 0x101 becomes 0x100. In the two
        // odd_upper ranges the capital is the odd code, so 0x13A becomes 0x139.
        if (odd_upper) {
            return (c & 1) ? c : (WCHAR)(c - 1);
        }
        return (c & 1) ? (WCHAR)(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3CB) {
        // Final sigma shares its capital with ordinary sigma at 0x3C3. Subtracting 0x20 from it
        // would give 0x3A2, which is no letter.
        return c == 0x3C2 ? (WCHAR)0x3A3 : (WCHAR)(c - 0x20);
    }
    if (c == 0x3AC) {
        return 0x386;
    }
    if (c >= 0x3AD && c <= 0x3AF) {
        return (WCHAR)(c - 0x25);
    }
    if (c == 0x3CC) {
        return 0x38C;
    }
    if (c == 0x3CD || c == 0x3CE) {
        return (WCHAR)(c - 0x3F);
    }
    if (c >= 0x430 && c <= 0x44F) {
        return (WCHAR)(c - 0x20);
    }
    if (c >= 0x450 && c <= 0x45F) {
        return (WCHAR)(c - 0x50);
    }
    if (c >= 0xFF41 && c <= 0xFF5A) {
        return (WCHAR)(c - 0x20);
    }
    return c;
}

// The code page 437 byte of an upper-cased character, 0 when it has none.
BYTE ff_uni2oem_upper(WCHAR c) {
    // Folding comes first, so both cases of a letter find the same byte: 0xE9 becomes 0xC9, found
    // at index 16, which gives 0x90. A result of 0 also comes back for a NUL input.
    c = ff_wtoupper(c);
    if (c < 0x80) {
        return (BYTE)c;
    }
    for (UINT i = 0; i < 128; i++) {
        if (cp437_high[i] == c) {
            return (BYTE)(0x80 + i);
        }
    }
    return 0;
}

// Each step rotates the 8-bit sum right by one and adds the next name byte, so the order of the
// bytes matters. After 'A' (0x41) the rotation gives 0xA0, and adding 'B' gives 0xE2.
BYTE ff_sfn_sum(const BYTE *sfn) {
    BYTE sum = 0;
    for (UINT i = 0; i < 11; i++) {
        sum = (BYTE)(((sum & 1) << 7) + (sum >> 1) + sfn[i]);
    }
    return sum;
}

// The count stops at FF_MAX_LFN, so a buffer filled to that length needs no terminator within it.
UINT ff_lfn_len(const WCHAR *lfn) {
    UINT n = 0;
    while (n < FF_MAX_LFN && lfn[n]) {
        n++;
    }
    return n;
}

// One UTF-8 sequence from p; 0xFFFFFFFF for a malformed one.
static DWORD get_utf8(const BYTE **pp) {
    // Works on a copy of the pointer. The caller's pointer moves only when a whole valid sequence
    // has been read, and stays where it was on failure.
    const BYTE *p = *pp;
    DWORD c = *p++;
    UINT extra;
    DWORD min;
    if (c < 0x80) {
        *pp = p;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1, min = 0x80, c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, min = 0x800, c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, min = 0x10000, c &= 0x07;
    } else {
        return 0xFFFFFFFF;
    }
    for (UINT i = 0; i < extra; i++) {
        // The string's NUL fails this test too, so a sequence cut short by the end of the string
        // is refused without reading past it.
        if ((*p & 0xC0) != 0x80) {
            return 0xFFFFFFFF;
        }
        c = c << 6 | (*p++ & 0x3F);
    }
    // The minimum rejects overlong forms: C0 AF would decode to 0x2F, a slash that got past the
    // separator test. Surrogate codes are refused because UTF-16 keeps them for pairs.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0xFFFFFFFF;
    }
    *pp = p;
    return c;
}

// These characters are legal in a long name but not in an 8.3 name, so they cost the short name
// its accuracy rather than failing the path.
static bool sfn_forbidden(WCHAR w) { return w == '+' || w == ',' || w == ';' || w == '=' || w == '[' || w == ']'; }

// Stores one character of a short name; returns bit 0 for a lower-case letter, bit 1 for an upper-case one.
static BYTE put_sfn_char(BYTE *dst, WCHAR w, BYTE *cf) {
    // Everything above ASCII becomes an underscore, even where code page 437 has the character.
    // NS_LOSS then makes ff_create_name ask for a long name that keeps the original.
    if (w >= 0x80 || sfn_forbidden(w)) {
        *dst = '_';
        *cf |= NS_LOSS;
        return 0;
    }
    if (w >= 'a' && w <= 'z') {
        *dst = (BYTE)(w - 0x20);
        // The caller ORs these results over a whole part of the name, so 1 means all lower case, 2
        // all upper case and 3 mixed.
        return 1;
    }
    *dst = (BYTE)w;
    return (w >= 'A' && w <= 'Z') ? 2 : 0;
}

// Parses the next path segment into fs->lfnbuf and dp->fn (short name + NS_ flags); advances *path.
FRESULT ff_create_name(FF_DIR *dp, const TCHAR **path) {
    WCHAR *lfn = dp->obj.fs->lfnbuf;
    const BYTE *p = (const BYTE *)*path;
    UINT di = 0;
    for (;;) {
        DWORD uc = *p;
        // Testing the raw byte before decoding is enough, since the bytes of a multi-byte UTF-8
        // sequence are all 0x80 or above and cannot look like a separator.
        if (uc == 0 || uc == '/' || uc == '\\') {
            break;
        }
        uc = get_utf8(&p);
        if (uc == 0xFFFFFFFF || uc < 0x20 || uc == 0x7F || uc == '"' || uc == '*' || uc == ':' || uc == '<' ||
            uc == '>' || uc == '?' || uc == '|') {
            return FR_INVALID_NAME;
        }
        if (uc >= 0x10000) {
            if (di + 2 > FF_MAX_LFN) {
                return FR_INVALID_NAME;
            }
            uc -= 0x10000;
            // Characters above 0xFFFF take two units, hence the check for two free places. For
            // 0x1F600 the remainder is 0xF600, which gives 0xD83D and then 0xDE00.
            lfn[di++] = (WCHAR)(0xD800 | (uc >> 10));
            lfn[di++] = (WCHAR)(0xDC00 | (uc & 0x3FF));
        } else {
            if (di >= FF_MAX_LFN) {
                return FR_INVALID_NAME;
            }
            lfn[di++] = (WCHAR)uc;
        }
    }
    // A run of separators counts as one, and a trailing one is swallowed here, so "dir/" still
    // gets NS_LAST for "dir".
    while (*p == '/' || *p == '\\') {
        p++;
    }
    *path = (const TCHAR *)p;
    BYTE cf = *p == 0 ? NS_LAST : 0;
    memset(dp->fn, ' ', 11);
    // This has to run before the trimming below, which would strip both dot names down to nothing.
    if ((di == 1 && lfn[0] == '.') || (di == 2 && lfn[0] == '.' && lfn[1] == '.')) {
        lfn[di] = 0;
        for (UINT i = 0; i < di; i++) {
            dp->fn[i] = '.';
        }
        dp->fn[NSFLAG] = cf | NS_DOT;
        return FR_OK;
    }
    // Trailing dots and spaces are not part of a FAT name.
    while (di > 0 && (lfn[di - 1] == ' ' || lfn[di - 1] == '.')) {
        di--;
    }
    lfn[di] = 0;
    // Catches an empty segment as well as names such as "...", which trimming has emptied.
    if (di == 0) {
        return FR_INVALID_NAME;
    }
    UINT si = 0;
    // The loop ends inside the name, because trimming left a last character that is neither a dot
    // nor a space. For ".profile" si becomes 1 and the lost dot forces a long name.
    while (lfn[si] == ' ' || lfn[si] == '.') {
        si++;
    }
    if (si) {
        cf |= NS_LOSS;
    }
    UINT ld = di;  // last dot after the leading ones, or di for none
    // Only the last dot splits body and extension. In "a.b.txt" ld is 3, so the body loop drops
    // the first dot as a loss and the short name is AB plus TXT.
    for (UINT k = di; k > si; k--) {
        if (lfn[k - 1] == '.') {
            ld = k - 1;
            break;
        }
    }
    BYTE bcase = 0, ecase = 0;
    UINT n = 0;
    for (UINT k = si; k < ld; k++) {
        WCHAR w = lfn[k];
        if (w == ' ' || w == '.' || n >= 8) {
            cf |= NS_LOSS;
            continue;
        }
        bcase |= put_sfn_char(dp->fn + n++, w, &cf);
    }
    n = 0;
    // Without a dot ld equals di, so this loop does not run and the extension keeps its blanks.
    for (UINT k = ld + 1; k < di; k++) {
        WCHAR w = lfn[k];
        if (w == ' ' || n >= 3) {
            cf |= NS_LOSS;
            continue;
        }
        ecase |= put_sfn_char(dp->fn + 8 + n++, w, &cf);
    }
    if (dp->fn[0] == ' ') {
        dp->fn[0] = '_';
        cf |= NS_LOSS;
    }
    if (cf & NS_LOSS) {
        cf |= NS_LFN;
    } else if (bcase == 3 || ecase == 3) {
        // One case flag covers a whole part, so "README.txt" needs just NS_EXT, while the mixed
        // body of "Readme.txt" can only be kept by a long name.
        cf |= NS_LFN;
    } else {
        if (bcase == 1) {
            cf |= NS_BODY;
        }
        if (ecase == 1) {
            cf |= NS_EXT;
        }
    }
    dp->fn[NSFLAG] = cf;
    return FR_OK;
}

// A short name with a numbered tail "~N"; past the first few numbers a hash of the long name
// spreads the candidates so that crowded directories do not need a long search.
void ff_make_numbered_sfn(BYTE *dst, const BYTE *src, const WCHAR *lfn, UINT seq) {
    memcpy(dst, src, 11);
    DWORD num = seq;
    // Numbers 1 to 4 are used as they are. Later ones fall between 5 and 999994, so the tail is at
    // most seven characters and at least one place of the body remains.
    if (seq > 4) {
        DWORD h = 0;
        for (UINT i = 0; lfn[i] && i < FF_MAX_LFN; i++) {
            h = h * 31 + lfn[i];
        }
        num = 5 + (h + seq * 7919u) % 999990u;
    }
    BYTE tail[8];
    UINT tl = 0;
    do {
        tail[7 - tl++] = (BYTE)('0' + num % 10);
        num /= 10;
    } while (num);
    tail[7 - tl++] = '~';
    UINT j = 0;
    while (j < 8 && dst[j] != ' ') {
        j++;
    }
    // The tail follows a short body directly and overwrites the end of a long one: with seq 2,
    // "AB" becomes "AB~2" and "LONGNAME" becomes "LONGNA~2". The extension is untouched.
    if (j > 8 - tl) {
        j = 8 - tl;
    }
    for (UINT i = 0; i < tl; i++) {
        dst[j + i] = tail[8 - tl + i];
    }
}

// Returns the number of bytes written, or 0 with nothing written when room is too small. No
// terminator is added, so callers hold back a byte for it. 0x20AC gives E2 82 AC.
UINT ff_put_utf8(DWORD uc, TCHAR *out, UINT room) {
    if (uc < 0x80) {
        if (room < 1) {
            return 0;
        }
        out[0] = (TCHAR)uc;
        return 1;
    }
    if (uc < 0x800) {
        if (room < 2) {
            return 0;
        }
        out[0] = (TCHAR)(0xC0 | (uc >> 6));
        out[1] = (TCHAR)(0x80 | (uc & 0x3F));
        return 2;
    }
    if (uc < 0x10000) {
        if (room < 3) {
            return 0;
        }
        out[0] = (TCHAR)(0xE0 | (uc >> 12));
        out[1] = (TCHAR)(0x80 | ((uc >> 6) & 0x3F));
        out[2] = (TCHAR)(0x80 | (uc & 0x3F));
        return 3;
    }
    if (room < 4) {
        return 0;
    }
    out[0] = (TCHAR)(0xF0 | (uc >> 18));
    out[1] = (TCHAR)(0x80 | ((uc >> 12) & 0x3F));
    out[2] = (TCHAR)(0x80 | ((uc >> 6) & 0x3F));
    out[3] = (TCHAR)(0x80 | (uc & 0x3F));
    return 4;
}

// NUL-terminated UTF-8 of a UTF-16 name; 0 when it is malformed (lone surrogates) or does not fit.
UINT ff_utf16_to_utf8(const WCHAR *src, TCHAR *dst, UINT room) {
    UINT o = 0;
    for (UINT i = 0; i < FF_MAX_LFN && src[i]; i++) {
        DWORD uc = src[i];
        if (uc >= 0xD800 && uc <= 0xDFFF) {
            // A high surrogate in the last place is paired with 0, which fails the test below
            // instead of reading beyond the limit.
            WCHAR lo = i + 1 < FF_MAX_LFN ? src[i + 1] : 0;
            if (uc > 0xDBFF || lo < 0xDC00 || lo > 0xDFFF) {
                return 0;
            }
            uc = 0x10000 + ((uc - 0xD800) << 10) + (lo - 0xDC00);
            i++;
        }
        // One byte is kept for the terminator, so room must be at least 1 on entry. o stays at or
        // below room - 1, which keeps the unsigned subtraction from wrapping.
        UINT n = ff_put_utf8(uc, dst + o, room - 1 - o);
        if (n == 0) {
            return 0;
        }
        o += n;
    }
    dst[o] = 0;
    return o;
}

static UINT put_sfn_byte(BYTE c, bool lower, TCHAR *dst, UINT o, UINT room) {
    if (c < 0x20) {
        c = '_';  // garbage in a damaged entry: keep the name printable and non-empty
    }
    if (lower && c >= 'A' && c <= 'Z') {
        c = (BYTE)(c + 0x20);
    }
    // When the character does not fit, ff_put_utf8 returns 0 and o is unchanged, so the name loses
    // that character instead of overrunning dst.
    return o + ff_put_utf8(ff_oem2uni(c), dst + o, room - 1 - o);
}

// The 8.3 name as "NAME.EXT" in UTF-8, optionally in the lower case that the entry's NT flags ask for.
UINT ff_sfn_to_utf8(const BYTE *dir, bool apply_case, TCHAR *dst, UINT room) {
    UINT o = 0;
    BYTE nt = apply_case ? dir[DIR_NTres] : 0;
    UINT bl = 8;
    while (bl > 0 && dir[bl - 1] == ' ') {
        bl--;
    }
    for (UINT i = 0; i < bl; i++) {
        BYTE c = dir[i];
        // A first byte equal to DDEM would mark the entry as deleted, so a name that really starts
        // with it is stored with 0x05 and turned back here.
        if (i == 0 && c == 0x05) {
            c = DDEM;
        }
        o = put_sfn_byte(c, nt & NS_BODY, dst, o, room);
    }
    if (o == 0) {
        dst[o++] = '_';
    }
    UINT el = 11;
    while (el > 8 && dir[el - 1] == ' ') {
        el--;
    }
    // The dot is written only if a place for the terminator remains after it.
    if (el > 8 && o + 1 < room) {
        dst[o++] = '.';
        for (UINT i = 8; i < el; i++) {
            o = put_sfn_byte(dir[i], nt & NS_EXT, dst, o, room);
        }
    }
    dst[o] = 0;
    return o;
}

void ff_get_fileinfo(FF_DIR *dp, bool have_lfn, FILINFO *fno) {
    const BYTE *dir = dp->dir;
    // With have_lfn set, lfnbuf must still hold this entry's long name, so no other name may be
    // parsed in between. A long name that is malformed or too big for fname falls back to the
    // short one.
    if (!have_lfn || ff_utf16_to_utf8(dp->obj.fs->lfnbuf, fno->fname, sizeof fno->fname) == 0) {
        ff_sfn_to_utf8(dir, true, fno->fname, sizeof fno->fname);
    }
    ff_sfn_to_utf8(dir, false, fno->altname, sizeof fno->altname);
    fno->fattrib = dir[DIR_Attr] & AM_MASK;
    fno->fsize = (fno->fattrib & AM_DIR) ? 0 : ld_dword(dir + DIR_FileSize);
    fno->ftime = ld_word(dir + DIR_ModTime);
    fno->fdate = ld_word(dir + DIR_ModDate);
}
