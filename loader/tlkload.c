/* tlkload: reads a TILMAK package in a game (see tlkload.h). */
/* The functions' own names, not the casting macros of the header. */
#define TLK_NO_CASTS
#include "tlkload.h"

#include <string.h>

/* The sections of the graphics file in their order. */
#define S_SPECIAL 0   /* picture and sprite tables, bit arrays: no marker */
#define S_FONT    1
#define S_FONTM   2
#define S_PIC     3
#define S_PICM    4
#define S_SPRITE  5
#define S_TILE8   6
#define S_TILE8M  7
#define S_TILE16  8
#define S_TILE16M 9
#define S_TILE32  10
#define S_TILE32M 11
#define S_EXTERN  12  /* external data: no marker */

/* Fields of the information file. */
#define I_NUM8      0
#define I_NUM8M     1
#define I_NUM16     2
#define I_NUM16M    3
#define I_NUM32     4
#define I_NUM32M    5
#define I_OFF8      6
#define I_OFF8M     7
#define I_OFF16     8
#define I_OFF16M    9
#define I_OFF32     10
#define I_OFF32M    11
#define I_NUMPICS   12
#define I_NUMPICM   13
#define I_NUMSPR    14
#define I_OFFPIC    15
#define I_OFFPICM   16
#define I_OFFSPR    17
#define I_NUMEXT    21
#define I_OFFEXT    22

#define ROOT 254
#define NODEST ((unsigned char TLK_FAR *)0)

/* Every call below passes a long where the function takes one (0L, a cast):
 * a compiler without prototypes (bcc) would pass an int. */
#define BAD_ENTRY (-2L)   /* a 4-byte entry past what a long holds */

/* Tile bytes of TILE8 ... TILE32M on CGA, EGA and VGA. */
static const unsigned tilebytes[6][3] = {
    {16, 32, 64}, {32, 40, 128}, {64, 128, 256}, {128, 160, 512}, {256, 512, 1024}, {512, 640, 2048}
};

static int adapterindex(int a)
{
    return a == 'C' ? 0 : a == 'E' ? 1 : a == 'V' ? 2 : -1;
}

static long tilesize(const tlk_package *p, int s)
{
    return (long)tilebytes[s - S_TILE8][adapterindex(p->adapter)];
}

/* Coded bytes the coder reports for len bytes that took bits bits: its fast
 * path, for inputs under 60000 bytes, counts one byte more. */
static long coderlen(long len, long bits)
{
    return len < 60000L ? bits / 8 + 1 : (bits + 7) / 8;
}

/* Header entry i: the offset, -1 for a sparse tile, BAD_ENTRY. */
static long entry(const tlk_package *p, long i)
{
    const unsigned char TLK_FAR *e = p->head + i * p->entry;
    unsigned long v = (unsigned long)e[0] | (unsigned long)e[1] << 8 | (unsigned long)e[2] << 16;
    if (p->entry == 4) {
        v |= (unsigned long)e[3] << 24;
        if (v == 0xFFFFFFFFUL) return -1L;
        if (v > 0x7FFFFFFFUL) return BAD_ENTRY;
    } else if (v == 0xFFFFFFUL) {
        return -1L;
    }
    return (long)v;
}

static int section(const tlk_package *p, long n)
{
    int s = S_EXTERN;
    while (s > 0 && n < p->first[s]) s--;
    return s;
}

static int pertile(const tlk_package *p, int s)
{
    return s >= S_TILE8 && s <= S_TILE32M && (s >= S_TILE16 || p->t8pertile);
}

/* Byte pos of the graphics file: 1, 0 past its end, -1 a read error. A file
 * is read forward only, block after block, since the fseek and ftell of some
 * 16-bit C libraries keep 16-bit positions: a byte behind the block read last
 * rewinds it (to 0, which every fseek takes) and reads it again from there. */
static int getbyte(tlk_package *p, long pos, unsigned *b)
{
    long n, got;
    if (pos < 0 || pos >= p->graphlen) return 0;
    if (p->graph) {
        *b = p->graph[pos];
        return 1;
    }
    if (p->bufpos < 0 || pos < p->bufpos || pos - p->bufpos >= (long)p->buflen) {
        p->bufpos = -1;
        if (pos < p->filepos) {
            rewind(p->file);
            p->filepos = 0;
        }
        do {
            n = p->graphlen - p->filepos;
            if (n > TLK_BUFSIZE) n = TLK_BUFSIZE;
            got = (long)fread(p->buf, 1, (size_t)n, p->file);
            p->filepos += got;
            /* short: the file ends before its header says, or is unreadable */
            if (got < n && pos >= p->filepos) return ferror(p->file) ? -1 : 0;
        } while (pos >= p->filepos);
        p->bufpos = p->filepos - got;
        p->buflen = (unsigned)got;
    }
    *b = p->buf[pos - p->bufpos];
    return 1;
}

/* Walks the code of the coded bytes at..at+coded-1. With dest, expands the
 * bytes skip..len-1 into dest and returns len when the code gives them (and,
 * with whole, takes exactly the coded bytes: len is all the chunk holds).
 * Without, counts the bytes it would give and returns the first multiple of
 * step below len whose code takes exactly coded bytes, else len if its code
 * does. -1: no such length, -2: a read error. */
static long decode(tlk_package *p, long at, long coded, unsigned char TLK_FAR *dest, long skip, long len, long step,
                   int whole)
{
    long pos = at, end = at + coded, out = 0, bits = 0, k = 0;
    unsigned byte = 0, nb = 0, node = ROOT, child;
    int got;
    if (!dest && coderlen(0L, 0L) == coded) return 0;
    while (out < len) {
        if (nb == 0) {
            if (pos >= end) break;
            got = getbyte(p, pos++, &byte);
            if (got <= 0) return got < 0 ? -2 : -1;
            nb = 8;
        }
        child = p->node[node][byte & 1];
        byte >>= 1;
        nb--;
        bits++;
        if (child < 256) {
            if (dest && out >= skip) dest[out - skip] = (unsigned char)child;
            out++;
            node = ROOT;
            if (!dest && ++k == step) {
                k = 0;
                if (coderlen(out, bits) == coded) return out;
            }
        } else {
            node = child - 256;
        }
    }
    if (out < len || ((whole || !dest) && coderlen(len, bits) != coded)) return -1;
    return len;
}

/* One tree below entry 254 holding every byte value once: anything else
 * would send the walk round a loop or leave a byte without a code. */
static int dictok(const tlk_package *p)
{
    unsigned char leaf[256], seen[255], stack[255];
    int sp = 0, nodes = 0, leaves = 0, i, j;
    unsigned v;
    memset(leaf, 0, sizeof leaf);
    memset(seen, 0, sizeof seen);
    stack[sp++] = ROOT;
    seen[ROOT] = 1;
    while (sp > 0) {
        i = stack[--sp];
        nodes++;
        for (j = 0; j < 2; j++) {
            v = p->node[i][j];
            if (v < 256) {
                if (leaf[v]) return 0;
                leaf[v] = 1;
                leaves++;
            } else {
                v -= 256;
                if (v > ROOT || seen[v]) return 0;
                seen[v] = 1;
                stack[sp++] = (unsigned char)v;
            }
        }
    }
    return nodes == 255 && leaves == 256;
}

static void putnode(tlk_package *p, int i, const unsigned char *d)
{
    if (i >= 255) return;   /* entry 255 is never part of the tree */
    p->node[i][0] = (unsigned short)(d[0] | (unsigned)d[1] << 8);
    p->node[i][1] = (unsigned short)(d[2] | (unsigned)d[3] << 8);
}

/* The four bytes before chunk c's offset are a section marker. */
static int marked(tlk_package *p, long c)
{
    static const char mark[4] = {'!', 'Z', 'K', '!'};
    long off = entry(p, c);
    unsigned b;
    int i;
    if (off < 4) return 0;
    for (i = 0; i < 4; i++)
        if (getbyte(p, off - 4 + i, &b) <= 0 || b != (unsigned char)mark[i]) return 0;
    return 1;
}

/* Everything after the four files are in place: the sections and the checks
 * of the header against the graphics file. */
static int setup(tlk_package *p, long headlen)
{
    const unsigned short *in = p->info;
    long *f = p->first, n, prev, v, tables, start, fm;
    long num8 = in[I_NUM8] ? 1 : 0, num8m = in[I_NUM8M] ? 1 : 0;
    int s;

    if (!dictok(p)) return TLK_EDICT;
    p->numchunks = (long)in[I_OFFEXT] + in[I_NUMEXT];
    if (headlen == (p->numchunks + 1) * 3) p->entry = 3;
    else if (headlen == (p->numchunks + 1) * 4) p->entry = 4;
    else return TLK_EHEAD;
    /* A file's length is not asked of the C library: the end entry gives it. */
    if (!p->graph && p->file) {
        p->graphlen = entry(p, p->numchunks);
        if (p->graphlen < 0) return TLK_EHEAD;
    }

    /* -T8 is not recorded: per tile, an 8x8 kind takes a chunk number a tile. */
    if (in[I_NUM8] >= 2) p->t8pertile = (long)in[I_OFF8M] - in[I_OFF8] == in[I_NUM8];
    else if (in[I_NUM8M] >= 2) p->t8pertile = (long)in[I_OFF16] - in[I_OFF8M] == in[I_NUM8M];
    else p->t8pertile = (in[I_NUM8] == 1 && in[I_OFF8] < p->numchunks && entry(p, (long)in[I_OFF8]) == -1) ||
                        (in[I_NUM8M] == 1 && in[I_OFF8M] < p->numchunks && entry(p, (long)in[I_OFF8M]) == -1);
    if (p->t8pertile) num8 = in[I_NUM8], num8m = in[I_NUM8M];

    f[S_PIC] = in[I_OFFPIC];
    f[S_PICM] = in[I_OFFPICM];
    f[S_SPRITE] = in[I_OFFSPR];
    f[S_TILE8] = in[I_OFF8];
    f[S_TILE8M] = in[I_OFF8M];
    f[S_TILE16] = in[I_OFF16];
    f[S_TILE16M] = in[I_OFF16M];
    f[S_TILE32] = in[I_OFF32];
    f[S_TILE32M] = in[I_OFF32M];
    f[S_EXTERN] = in[I_OFFEXT];
    f[13] = p->numchunks;
    tables = (in[I_NUMPICS] > 0) + (in[I_NUMPICM] > 0) + (in[I_NUMSPR] > 0);
    f[S_SPECIAL] = 0;
    f[S_FONT] = f[S_FONTM] = f[S_PIC];
    for (s = S_PIC; s < 13; s++)
        if (f[s] > f[s + 1]) return TLK_EINFO;
    if (tables > f[S_PIC] || f[S_PICM] - f[S_PIC] != in[I_NUMPICS] || f[S_SPRITE] - f[S_PICM] != in[I_NUMPICM] ||
        f[S_TILE8] - f[S_SPRITE] != in[I_NUMSPR] || f[S_TILE8M] - f[S_TILE8] != num8 ||
        f[S_TILE16] - f[S_TILE8M] != num8m || f[S_TILE16M] - f[S_TILE16] != in[I_NUM16] ||
        f[S_TILE32] - f[S_TILE16M] != in[I_NUM16M] || f[S_TILE32M] - f[S_TILE32] != in[I_NUM32] ||
        f[S_EXTERN] - f[S_TILE32M] != in[I_NUM32M])
        return TLK_EINFO;

    /* Offsets grow through the file and end at its length; only a tile
     * coded on its own can be sparse. */
    if (p->entry == 3 && p->graphlen >= 0xFFFFFFL) return TLK_EHEAD;
    prev = 0;
    for (n = 0; n <= p->numchunks; n++) {
        v = entry(p, n);
        if (v == -1 && n < p->numchunks && pertile(p, section(p, n))) continue;
        if (v < prev || v > p->graphlen) return TLK_EHEAD;
        prev = v;
    }
    if (prev != p->graphlen) return TLK_EHEAD;

    /* The special chunks end, and the masked fonts begin, where a section
     * marker stands; bit arrays past the tables mean -BIT. */
    start = tables;
    while (start < f[S_PIC] && start < tables + 3 && !marked(p, start)) start++;
    fm = start + 1;
    while (fm < f[S_PIC] && !marked(p, fm)) fm++;
    f[S_FONT] = start;
    f[S_FONTM] = fm < f[S_PIC] ? fm : f[S_PIC];
    p->bitarrays = start > tables;
    p->setlen[0] = p->setlen[1] = -1;
    return TLK_OK;
}

static int checkargs(tlk_package *p, int adapter)
{
    if (!p || adapterindex(adapter) < 0) return TLK_EARG;
    memset(p, 0, sizeof *p);
    p->adapter = (char)adapter;
    p->bufpos = -1;
    return TLK_OK;
}

int tlk_open_buffers(tlk_package *p, int adapter, const unsigned char TLK_FAR *head, long headlen,
                     const unsigned char *dict, long dictlen, const unsigned char *info, long infolen,
                     const unsigned char TLK_FAR *graph, long graphlen)
{
    int i, r = checkargs(p, adapter);
    if (r != TLK_OK) return r;
    if (!head || !dict || !info || (!graph && graphlen) || headlen < 0 || graphlen < 0) return TLK_EARG;
    if (dictlen != 1024) return TLK_EDICT;
    if (infolen != 46) return TLK_EINFO;
    for (i = 0; i < 255; i++) putnode(p, i, dict + 4 * i);
    for (i = 0; i < 23; i++) p->info[i] = (unsigned short)(info[2 * i] | (unsigned)info[2 * i + 1] << 8);
    p->head = head;
    p->graph = graph;
    p->graphlen = graphlen;
    return setup(p, headlen);
}

/* dir, then the name with the adapter letter at its '?', then .ext; the
 * name after dir cut to cut characters, when cut is not 0. */
static void name(char *out, const char *dir, const char *pattern, int adapter, const char *ext, size_t cut)
{
    char *n;
    strcpy(out, dir);
    n = out + strlen(out);
    strcpy(n, pattern);
    *strchr(n, '?') = (char)adapter;
    strcat(n, ".");
    strcat(n, ext);
    if (cut && strlen(n) > cut) n[cut] = 0;
}

int tlk_open_files(tlk_package *p, const char *dir, int adapter, const char *ext,
                   unsigned char TLK_FAR *headbuf, long headsize, long *headneed)
{
    char fn[64 + 8 + 1 + 9 + 1];   /* the longest dir, name, '.' and ext taken */
    unsigned char d[4];
    FILE *f;
    long n;
    size_t got;
    int i, r = checkargs(p, adapter);
    if (r != TLK_OK) return r;
    if (!dir || !ext || strlen(dir) > 64 || strlen(ext) > 9 || headsize < 0) return TLK_EARG;

    name(fn, dir, "?GADICT", adapter, ext, 0);
    if (!(f = fopen(fn, "rb"))) return TLK_EOPEN;
    for (i = 0; i < 256 && fread(d, 1, 4, f) == 4; i++) putnode(p, i, d);
    r = i < 256 || getc(f) != EOF ? TLK_EDICT : TLK_OK;
    fclose(f);
    if (r != TLK_OK) return r;

    name(fn, dir, "GFXINFO?", adapter, ext, 0);
    if (!(f = fopen(fn, "rb"))) return TLK_EOPEN;
    for (i = 0; i < 23 && fread(d, 1, 2, f) == 2; i++) p->info[i] = (unsigned short)(d[0] | (unsigned)d[1] << 8);
    r = i < 23 || getc(f) != EOF ? TLK_EINFO : TLK_OK;
    fclose(f);
    if (r != TLK_OK) return r;

    /* The header's name is cut to 12 characters. It is read to its end, what
     * fits into headbuf, and counted. */
    name(fn, dir, "?GAHEAD", adapter, ext, 12);
    if (!(f = fopen(fn, "rb"))) return TLK_EOPEN;
    for (n = 0; (got = fread(p->buf, 1, TLK_BUFSIZE, f)) > 0; n += (long)got)
        for (i = 0; i < (int)got; i++)
            if (headbuf && n + i < headsize) headbuf[n + i] = p->buf[i];
    r = ferror(f) ? TLK_EREAD : !headbuf || n > headsize ? TLK_ESMALL : TLK_OK;
    if (headneed && r != TLK_EREAD) *headneed = n;
    fclose(f);
    if (r != TLK_OK) return r;

    name(fn, dir, "?GAGRAPH", adapter, ext, 0);
    if (!(p->file = fopen(fn, "rb"))) return TLK_EOPEN;
    p->head = headbuf;
    r = setup(p, n);
    if (r != TLK_OK) tlk_close(p);
    return r;
}

long tlk_count(const tlk_package *p)
{
    return p ? p->numchunks : 0;
}

int tlk_chunk(tlk_package *p, long n, tlk_info *c)
{
    long off, m, end, span, t;
    unsigned char pre[4];
    unsigned b;
    int s, i, got;
    if (!p || !c) return TLK_EARG;
    if (n < 0 || n >= p->numchunks) return TLK_ERANGE;
    s = section(p, n);
    off = entry(p, n);
    c->offset = off;
    c->coded = c->expanded = 0;
    c->sparse = off == -1;
    c->prefixed = s < S_TILE8 || s == S_EXTERN;
    c->item = n - p->first[s];
    c->tiles = 0;
    c->kind = s + TLK_FONT - S_FONT;
    if (s == S_SPECIAL) {
        /* the tables present, in their order, then the bit arrays */
        c->kind = TLK_BITARRAY;
        for (i = 0, m = 0; i < 3; i++)
            if (p->info[I_NUMPICS + i] > 0 && m++ == n) c->kind = TLK_PICTABLE + i;
        c->item = c->kind == TLK_BITARRAY ? n - m : 0;
    }
    if (c->sparse) return TLK_OK;

    /* The coded bytes end where the next chunk begins, less the markers of
     * the sections that begin in between. */
    for (m = n + 1; entry(p, m) == -1; m++) {
    }
    end = entry(p, m);
    for (i = S_FONT; i <= S_TILE32M; i++)
        if (p->first[i] < p->first[i + 1] && p->first[i] > n && p->first[i] <= m) end -= 4;
    span = end - off;
    if (span < 0) return TLK_ECHUNK;

    if (c->prefixed) {
        if (span < 4) return TLK_ECHUNK;
        for (i = 0; i < 4; i++) {
            got = getbyte(p, off + i, &b);
            if (got <= 0) return got < 0 ? TLK_EREAD : TLK_ECHUNK;
            pre[i] = (unsigned char)b;
        }
        if (pre[3] & 0x80) return TLK_ECHUNK;
        c->expanded = (long)pre[0] | (long)pre[1] << 8 | (long)pre[2] << 16 | (long)pre[3] << 24;
        c->coded = span - 4;
        /* every byte takes a bit at least */
        if (c->expanded / 8 > c->coded) return TLK_ECHUNK;
        return TLK_OK;
    }
    c->coded = span;
    t = tilesize(p, s);
    if (!pertile(p, s)) {
        /* A set coded as one chunk: the whole number of tiles whose code takes
         * its coded bytes exactly. */
        long *len = &p->setlen[s - S_TILE8];
        if (*len < 0) *len = decode(p, off, span, NODEST, 0L, t * p->info[s == S_TILE8 ? I_NUM8 : I_NUM8M], t, 1);
        if (*len < 0) return *len == -2 ? TLK_EREAD : TLK_ECHUNK;
        c->expanded = *len;
        c->tiles = *len / t;
        return TLK_OK;
    } else if (p->bitarrays && (s == S_TILE8M || s == S_TILE16M || s == S_TILE32M)) {
        /* With -BIT a masked tile with no transparent pixel is stored
         * without its mask: then its code ends after the plain size. */
        long plain = tilesize(p, s - 1);
        long got2 = decode(p, off, span, NODEST, 0L, plain, plain, 1);
        if (got2 == -2) return TLK_EREAD;
        c->expanded = got2 == plain ? plain : t;
    } else {
        c->expanded = t;
    }
    c->tiles = 1;
    return TLK_OK;
}

/* The 16-bit little-endian field at b, signed. */
static int field(const unsigned char *b)
{
    long v = (long)b[0] | (long)b[1] << 8;
    return (int)(v >= 0x8000L ? v - 0x10000L : v);
}

int tlk_shape(tlk_package *p, long n, tlk_shape_info *s)
{
    static const int recsize[3] = {4, 4, 18};
    unsigned char e[18];
    tlk_info c, t;
    long table = 0;
    int k, i, r;
    if (!p || !s) return TLK_EARG;
    r = tlk_chunk(p, n, &c);
    if (r != TLK_OK) return r;
    if (c.kind < TLK_PIC || c.kind > TLK_SPRITE) return TLK_EKIND;
    k = c.kind - TLK_PIC;
    for (i = 0; i < k; i++)
        if (p->info[I_NUMPICS + i] > 0) table++;
    r = tlk_chunk(p, table, &t);
    if (r != TLK_OK) return r;
    if (t.kind != TLK_PICTABLE + k || t.expanded != (long)recsize[k] * p->info[I_NUMPICS + k]) return TLK_ECHUNK;
    r = tlk_expand_part(p, table, c.item * recsize[k], (unsigned char TLK_FAR *)e, (long)recsize[k]);
    if (r != TLK_OK) return r;
    s->width = (unsigned)e[0] | (unsigned)e[1] << 8;
    s->height = (unsigned)e[2] | (unsigned)e[3] << 8;
    s->orgx = s->orgy = s->xl = s->yl = s->xh = s->yh = s->shifts = 0;
    if (k == 2) {
        s->orgx = field(e + 4);
        s->orgy = field(e + 6);
        s->xl = field(e + 8);
        s->yl = field(e + 10);
        s->xh = field(e + 12);
        s->yh = field(e + 14);
        s->shifts = field(e + 16);
    }
    return TLK_OK;
}

int tlk_expand(tlk_package *p, long n, unsigned char TLK_FAR *dest, long destsize)
{
    tlk_info c;
    long got;
    int r = tlk_chunk(p, n, &c);
    if (r != TLK_OK) return r;
    if (c.sparse) return TLK_OK;
    if (!dest || destsize < c.expanded) return dest ? TLK_ESMALL : TLK_EARG;
    got = decode(p, c.offset + (c.prefixed ? 4 : 0), c.coded, dest, 0L, c.expanded, 0L, 1);
    return got == -2 ? TLK_EREAD : got < 0 ? TLK_ECHUNK : TLK_OK;
}

int tlk_expand_part(tlk_package *p, long n, long from, unsigned char TLK_FAR *dest, long count)
{
    tlk_info c;
    long got;
    int r = tlk_chunk(p, n, &c);
    if (r != TLK_OK) return r;
    if (!dest || from < 0 || count < 0) return TLK_EARG;
    if (from > c.expanded || count > c.expanded - from) return TLK_ERANGE;
    if (count == 0) return TLK_OK;
    got = decode(p, c.offset + (c.prefixed ? 4 : 0), c.coded, dest, from, from + count, 0L, from + count == c.expanded);
    return got == -2 ? TLK_EREAD : got < 0 ? TLK_ECHUNK : TLK_OK;
}

void tlk_close(tlk_package *p)
{
    if (p && p->file) {
        fclose(p->file);
        p->file = 0;
    }
}

const char *tlk_error(int code)
{
    static const char *const text[] = {
        "no error",
        "a null pointer, an adapter letter not C, E or V, or a name too long",
        "a package file cannot be opened",
        "a package file cannot be read",
        "the dictionary is damaged",
        "the information file does not describe the chunks",
        "the header's offsets do not fit the graphics file",
        "no chunk of that number, or no such bytes in it",
        "a buffer is too small",
        "the chunk's coded bytes are damaged",
        "the chunk is no picture or sprite"
    };
    return code >= 0 && code <= TLK_EKIND ? text[code] : "unknown error";
}
