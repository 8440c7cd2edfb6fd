/* Holds the loader against tilmak-unpack on a built package, and against
 * damaged copies of it. C89, as the loader.
 *
 *   tlktest check  DIR ADAPTER EXT CHUNKS DATA [SHAPES]  every chunk, from the files and from memory
 *   tlktest damage DIR ADAPTER EXT                        error codes, never a read outside a buffer
 *   tlktest flips  DIR ADAPTER EXT                        bytes of every file inverted one at a time
 *   tlktest cut    DIR ADAPTER EXT short|long             from files, a graphics file two bytes
 *                                                         shorter or one longer than its header says
 *
 * CHUNKS and DATA are what `tilmak-unpack chunks --data DATA` writes; SHAPES
 * what shapes.py takes from its manifest (kinds, tiles, table entries).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tlkload.h"

/* Checks the loader's results against a listing and the expanded bytes written by tilmak-unpack,
   then its error codes against damaged copies of the same package. main picks one of two modes:
   check opens the package from files and from memory and runs compare on both, while damaged
   alters bytes in memory and looks at what the loader returns. Both add to this counter, mostly
   through fail, and go on after a mismatch, so one run shows many faults; a count above zero makes
   the exit status 1. */
static int failures = 0;

/* Prints the first 20 failures but counts them all, so a broken package does not flood the output.
   n is -1 where no single chunk is meant. */
static void fail(const char *what, long n, long have, long want)
{
    if (failures++ < 20) printf("FAIL %s (chunk %ld): %ld, expected %ld\n", what, n, have, want);
}

/* Reads a whole file into a buffer the caller frees. On failure it returns null and sets *len to
   -1. */
static unsigned char *slurp(const char *path, long *len)
{
    FILE *f = fopen(path, "rb");
    unsigned char *b;
    if (!f) {
        *len = -1;
        return 0;
    }
    fseek(f, 0L, SEEK_END);
    *len = ftell(f);
    fseek(f, 0L, SEEK_SET);
    /* The extra byte keeps the request above zero for an empty file, where malloc may return null
       and look like a failure. */
    b = (unsigned char *)malloc((size_t)*len + 1);
    if (!b || fread(b, 1, (size_t)*len, f) != (size_t)*len) {
        fclose(f);
        free(b);
        *len = -1;
        return 0;
    }
    fclose(f);
    return b;
}

/* The package's four files in memory. */
typedef struct {
    /* Header, dictionary, information file, graphics file: the order of patterns, of openbuffers
       and of the file field in damage. */
    unsigned char *b[4];
    long len[4];
} files;

static const char *const patterns[4] = {"%s/%cGAHEAD.%s", "%s/%cGADICT.%s", "%s/GFXINFO%c.%s", "%s/%cGAGRAPH.%s"};

static int readfiles(files *f, const char *dir, char a, const char *ext)
{
    char path[512];
    int i;
    for (i = 0; i < 4; i++) {
        sprintf(path, patterns[i], dir, a, ext);
        /* Only the header's name is cut: 13 is the slash and 12 characters. "EGAHEAD." takes 8 of
           them, so an extension LEVEL is shortened to LEVE here and stays whole in the other three
           names. */
        if (i == 0 && strlen(path) > strlen(dir) + 13) path[strlen(dir) + 13] = 0; /* cut to 12 characters */
        f->b[i] = slurp(path, &f->len[i]);
        if (!f->b[i]) {
            printf("cannot read %s\n", path);
            return 0;
        }
    }
    return 1;
}

/* The damage test changes f->b[3] after this call and expects the loader to see it, so the buffers
   have to live as long as the package is read. */
static int openbuffers(tlk_package *p, char a, const files *f)
{
    return tlk_open_buffers(p, a, f->b[0], f->len[0], f->b[1], f->len[1], f->b[2], f->len[2], f->b[3], f->len[3]);
}

static void freefiles(files *f)
{
    int i;
    for (i = 0; i < 4; i++) free(f->b[i]);
}

/* Kind, place, tiles and table entry of every chunk against shapes.py's list. */
static void compareshapes(tlk_package *p, const char *shapes)
{
    FILE *in = fopen(shapes, "r");
    long n, v[12], count = 0;
    tlk_info c;
    tlk_shape_info sh;
    int r, i, have[9];
    static const char *const fields[9] = {"table width", "table height", "orgx", "orgy", "xl", "yl", "xh", "yh", "shifts"};
    if (!in) {
        printf("cannot read %s\n", shapes);
        failures++;
        return;
    }
    while (fscanf(in, "%ld", &n) == 1) {
        for (i = 0; i < 12 && fscanf(in, "%ld", &v[i]) == 1; i++) {
        }
        if (i < 12) break;
        count++;
        if ((r = tlk_chunk(p, n, &c)) != TLK_OK) {
            fail("tlk_chunk result", n, r, TLK_OK);
            continue;
        }
        if (c.kind != v[0]) fail("kind", n, c.kind, v[0]);
        if (v[1] >= 0 && c.item != v[1]) fail("place among its kind", n, c.item, v[1]);
        if (c.tiles != v[2]) fail("tiles", n, c.tiles, v[2]);
        r = tlk_shape(p, n, &sh);
        if (c.kind < TLK_PIC || c.kind > TLK_SPRITE) {
            if (r != TLK_EKIND) fail("tlk_shape of no picture or sprite", n, r, TLK_EKIND);
            continue;
        }
        if (r != TLK_OK) {
            fail("tlk_shape result", n, r, TLK_OK);
            continue;
        }
        have[0] = (int)sh.width, have[1] = (int)sh.height, have[2] = sh.orgx, have[3] = sh.orgy, have[4] = sh.xl;
        have[5] = sh.yl, have[6] = sh.xh, have[7] = sh.yh, have[8] = sh.shifts;
        for (i = 0; i < 9; i++)
            if (have[i] != v[3 + i]) fail(fields[i], n, have[i], v[3 + i]);
    }
    fclose(in);
    if (count != tlk_count(p)) fail("chunks in the shapes list", -1, count, tlk_count(p));
}

/* Every chunk again from the last to the first, in three parts each: from
 * files every one rewinds. */
static void backward(tlk_package *p, const unsigned char *data, const long *at)
{
    long n, from, part;
    tlk_info c;
    unsigned char *out;
    int r;
    for (n = tlk_count(p) - 1; n >= 0; n--) {
        if (tlk_chunk(p, n, &c) != TLK_OK || c.sparse) continue;
        out = (unsigned char *)malloc((size_t)c.expanded + 1);
        part = c.expanded / 3 + 1;
        for (from = 0, r = TLK_OK; r == TLK_OK && from < c.expanded; from += part)
            r = tlk_expand_part(p, n, from, out + from, from + part > c.expanded ? c.expanded - from : part);
        if (r != TLK_OK) fail("tlk_expand_part result, backward", n, r, TLK_OK);
        else if (memcmp(out, data + at[n], (size_t)c.expanded) != 0)
            fail("expanded bytes differ from tilmak-unpack's, backward in parts", n, 0, 0);
        if ((r = tlk_expand_part(p, n, c.expanded, out, 1L)) != TLK_ERANGE)
            fail("tlk_expand_part past the end", n, r, TLK_ERANGE);
        free(out);
    }
}

/* Every chunk of p against the listing and the bytes of tilmak-unpack. */
static void compare(tlk_package *p, const char *chunks, const unsigned char *data, long datalen)
{
    long *starts = (long *)calloc((size_t)tlk_count(p) + 1, sizeof(long));
    FILE *in = fopen(chunks, "r");
    long n, off, coded, expanded, at = 0, count = 0;
    char flags[8];
    tlk_info c;
    unsigned char *out;
    int r;
    if (!in) {
        printf("cannot read %s\n", chunks);
        failures++;
        return;
    }
    while (fscanf(in, "%ld %ld %ld %ld %7s", &n, &off, &coded, &expanded, flags) == 5) {
        count++;
        r = tlk_chunk(p, n, &c);
        if (r != TLK_OK) {
            fail("tlk_chunk result", n, r, TLK_OK);
            continue;
        }
        if (c.offset != off) fail("offset", n, c.offset, off);
        if (c.coded != coded) fail("coded length", n, c.coded, coded);
        if (c.expanded != expanded) fail("expanded length", n, c.expanded, expanded);
        if (c.sparse != (flags[0] == 's')) fail("sparse", n, c.sparse, flags[0] == 's');
        if (c.prefixed != (flags[0] == 'p')) fail("prefixed", n, c.prefixed, flags[0] == 'p');
        if (c.sparse || c.expanded != expanded) continue;
        if (n >= 0 && n < tlk_count(p)) starts[n] = at;
        out = (unsigned char *)malloc((size_t)expanded + 1);
        if (expanded > 0 && (r = tlk_expand(p, n, out, expanded - 1)) != TLK_ESMALL)
            fail("tlk_expand into a buffer a byte short", n, r, TLK_ESMALL);
        r = tlk_expand(p, n, out, expanded);
        if (r != TLK_OK) fail("tlk_expand result", n, r, TLK_OK);
        else if (at + expanded > datalen || memcmp(out, data + at, (size_t)expanded) != 0)
            fail("expanded bytes differ from tilmak-unpack's", n, 0, 0);
        at += expanded;
        free(out);
    }
    fclose(in);
    if (count != tlk_count(p)) fail("chunks listed", -1, tlk_count(p), count);
    if (at != datalen) fail("bytes expanded in all", -1, at, datalen);
    if ((r = tlk_chunk(p, tlk_count(p), &c)) != TLK_ERANGE) fail("chunk past the last", tlk_count(p), r, TLK_ERANGE);
    if (at == datalen) backward(p, data, starts);
    free(starts);
}

static int check(const char *dir, char a, const char *ext, const char *chunks, const char *datafile, const char *shapes)
{
    tlk_package p;
    files f;
    char prefix[512];
    long need = 0, datalen;
    unsigned char *head, *data = slurp(datafile, &datalen);
    int r;
    if (!data) {
        printf("cannot read %s\n", datafile);
        return 1;
    }
    sprintf(prefix, "%s/", dir);
    /* From the files: asked for the header's size first. */
    r = tlk_open_files(&p, prefix, a, ext, 0, 0, &need);
    if (r != TLK_ESMALL || need <= 0) fail("tlk_open_files without a header buffer", -1, r, TLK_ESMALL);
    head = (unsigned char *)malloc((size_t)need);
    r = tlk_open_files(&p, prefix, a, ext, head, need, &need);
    if (r != TLK_OK) {
        printf("tlk_open_files: %s\n", tlk_error(r));
        return 1;
    }
    compare(&p, chunks, data, datalen);
    if (shapes) compareshapes(&p, shapes);
    tlk_close(&p);
    free(head);
    /* From memory. */
    if (!readfiles(&f, dir, a, ext)) return 1;
    r = openbuffers(&p, a, &f);
    if (r != TLK_OK) {
        printf("tlk_open_buffers: %s\n", tlk_error(r));
        return 1;
    }
    compare(&p, chunks, data, datalen);
    if (shapes) compareshapes(&p, shapes);
    freefiles(&f);
    free(data);
    if (failures) return 1;
    printf("%ld chunks of %s read as tilmak-unpack reads them, from the files and from memory\n", tlk_count(&p), dir);
    return 0;
}

/* ---------------------------------------------------------------- damage */

static void put(unsigned char *e, int size, unsigned long v)
{
    /* Lowest byte first: 556 in 2 bytes is 0x2C, 0x02. Higher bytes of v that do not fit in size
       are dropped. */
    int i;
    for (i = 0; i < size; i++) e[i] = (unsigned char)(v >> 8 * i);
}

/* The reverse of put: it starts at the last byte, which is the highest. */
static unsigned long get(const unsigned char *e, int size)
{
    unsigned long v = 0;
    int i;
    for (i = size - 1; i >= 0; i--) v = v << 8 | e[i];
    return v;
}

/* One damage: a change to a copy of the files, and the result of opening it. */
typedef struct {
    const char *what;
    int file;     /* 0 header, 1 dictionary, 2 information file, 3 graphics */
    /* One of the constants below; opendamaged carries it out on the copy of file. */
    int change;
    int want;
} damage;

/* How the bytes are changed; which file is hit comes from the table, and the offsets used fit only
   that file. */
enum { SHORTER, CHILD_PAST, LEAF_TWICE, FIELD_UP, LAST_ENTRY, TABLE_SPARSE, ENTRIES_SWAPPED };

/* The code wanted names the file that fails its check. A short graphics file gives TLK_EHEAD too,
   since it shows as a disagreement with the header's last entry. */
static const damage damages[] = {
    {"a dictionary a byte short", 1, SHORTER, TLK_EDICT},
    {"a child past the last node", 1, CHILD_PAST, TLK_EDICT},
    {"a byte value with two codes", 1, LEAF_TWICE, TLK_EDICT},
    {"an information file a byte short", 2, SHORTER, TLK_EINFO},
    {"a picture count one more", 2, FIELD_UP, TLK_EINFO},
    {"a header an entry short", 0, SHORTER, TLK_EHEAD},
    {"a last entry past the graphics file", 0, LAST_ENTRY, TLK_EHEAD},
    {"a picture marked sparse", 0, TABLE_SPARSE, TLK_EHEAD},
    {"two offsets swapped", 0, ENTRIES_SWAPPED, TLK_EHEAD},
    {"a graphics file a byte short", 3, SHORTER, TLK_EHEAD}
};

/* Works on fresh copies, so each damage starts from the intact files. entry is the size of a
   header entry in bytes. The copies are freed before returning, so only the result code is of use,
   not the package. */
static int opendamaged(const files *orig, char a, const damage *d, int entry)
{
    files f;
    tlk_package p;
    int i, r;
    unsigned char *b;
    for (i = 0; i < 4; i++) {
        f.len[i] = orig->len[i];
        f.b[i] = (unsigned char *)malloc((size_t)f.len[i] + 1);
        memcpy(f.b[i], orig->b[i], (size_t)f.len[i]);
    }
    b = f.b[d->file];
    switch (d->change) {
    /* The header loses a whole entry, so that its length still divides into entries and only their
       number is wrong; other files lose one byte. Only the length given to the loader shrinks. */
    case SHORTER: f.len[d->file] -= d->file == 0 ? entry : 1; break;
    /* Children from 256 up stand for nodes, so 556 names node 300, which the dictionary does not
       have. */
    case CHILD_PAST: put(b, 2, 256 + 300); break;
    /* Copies the first child of node 254, at byte 1016, over its second at 1018, so that both
       branches lead to the same place. */
    case LEAF_TWICE: put(b + 4 * 254 + 2, 2, get(b + 4 * 254, 2)); break;
    case FIELD_UP: put(b + 24, 2, get(b + 24, 2) + 1); break;
    /* The last entry is the end of the graphics file, so one more points a byte past it. */
    case LAST_ENTRY: put(b + f.len[0] - entry, entry, get(b + f.len[0] - entry, entry) + 1); break;
    /* All bits set marks an entry as sparse; put writes only as many of the bytes as an entry has. */
    case TABLE_SPARSE: put(b, entry, 0xFFFFFFFFUL); break;
    /* Entries 1 and 2 change places, so the offsets no longer rise. */
    case ENTRIES_SWAPPED: {
        unsigned long x = get(b + entry, entry);
        put(b + entry, entry, get(b + 2 * entry, entry));
        put(b + 2 * entry, entry, x);
        break;
    }
    }
    r = openbuffers(&p, a, &f);
    freefiles(&f);
    return r;
}

static int damaged(const char *dir, char a, const char *ext)
{
    files f;
    tlk_package p;
    tlk_info c;
    long n, k, flips = 0, caught = 0, need;
    unsigned char *out, keep, prefix[4];
    int r;
    unsigned i;
    if (!readfiles(&f, dir, a, ext)) return 1;
    /* The intact package has to open first: it shows the files are good, and p.entry is needed for
       the damages below. */
    r = openbuffers(&p, a, &f);
    if (r != TLK_OK) {
        printf("the package itself: %s\n", tlk_error(r));
        return 1;
    }
    for (i = 0; i < sizeof damages / sizeof damages[0]; i++) {
        r = opendamaged(&f, a, &damages[i], p.entry);
        if (r != damages[i].want) {
            printf("FAIL %s: %s, expected %s\n", damages[i].what, tlk_error(r), tlk_error(damages[i].want));
            failures++;
        }
    }
    if ((r = tlk_open_buffers(&p, 'X', f.b[0], f.len[0], f.b[1], f.len[1], f.b[2], f.len[2], f.b[3], f.len[3])) !=
        TLK_EARG)
        fail("adapter X", -1, r, TLK_EARG);
    if ((r = tlk_open_files(&p, "no-such-folder/", a, ext, 0, 0, &need)) != TLK_EOPEN)
        fail("a folder that is not there", -1, r, TLK_EOPEN);
    /* The longest folder and extension taken: the names built of them fit. */
    if ((r = tlk_open_files(&p, "no-such-folder-with-the-longest-name-the-loader-takes-012345678/", a, "EXTENSION", 0, 0, &need)) != TLK_EOPEN)
        fail("a folder of 64 characters", -1, r, TLK_EOPEN);

    /* A flipped bit in every chunk's first coded byte: either the chunk
     * still expands (the code allows it) or it is refused; a prefix that
     * claims more than its bytes can hold is refused. */
    openbuffers(&p, a, &f);
    for (n = 0; n < tlk_count(&p); n++) {
        if (tlk_chunk(&p, n, &c) != TLK_OK || c.sparse) continue;
        /* The first coded byte comes after the 4-byte length of a prefixed chunk: with an offset
           of 100 it is byte 104. */
        k = c.offset + (c.prefixed ? 4 : 0);
        if (c.coded <= 0) continue;
        keep = f.b[3][k];
        f.b[3][k] ^= 0x10;
        /* Set back to -1 before the flipped chunk is read and again after its bytes are restored,
           so that no length kept from other bytes is used. */
        p.setlen[0] = p.setlen[1] = -1;
        r = tlk_chunk(&p, n, &c);
        /* The flip may already be refused here; then r keeps that code and nothing is expanded. */
        if (r == TLK_OK) {
            out = (unsigned char *)malloc((size_t)c.expanded + 1);
            r = tlk_expand(&p, n, out, c.expanded);
            free(out);
        }
        flips++;
        /* Being refused and expanding to other bytes are both right; any other code is a failure. */
        if (r == TLK_ECHUNK) caught++;
        else if (r != TLK_OK) fail("a flipped bit", n, r, TLK_ECHUNK);
        f.b[3][k] = keep;
        if (c.prefixed) {
            k = c.offset;
            memcpy(prefix, f.b[3] + k, 4);
            /* Claims 2147483632 bytes, still positive as a signed 32-bit number, so the refusal
               has to come from the size and not from the sign. */
            put(f.b[3] + k, 4, 0x7FFFFFF0UL);
            if ((r = tlk_chunk(&p, n, &c)) != TLK_ECHUNK) fail("a length prefix past the coded bytes", n, r, TLK_ECHUNK);
            memcpy(f.b[3] + k, prefix, 4);
        }
        p.setlen[0] = p.setlen[1] = -1;
    }
    /* The graphics file and its end entry a byte shorter: the last chunk
     * with bytes lacks one. */
    f.len[3]--;
    /* With the end entry lowered to match, the package opens again, and the missing byte can show
       only when the chunk is read. */
    put(f.b[0] + f.len[0] - p.entry, p.entry, (unsigned long)f.len[3]);
    if ((r = openbuffers(&p, a, &f)) != TLK_OK) fail("a graphics file cut with its header", -1, r, TLK_OK);
    /* Walks back over sparse chunks, which have no bytes to lose. It stops at the first other
       chunk, or at an error, which r then holds. */
    for (n = tlk_count(&p) - 1; n >= 0 && (r = tlk_chunk(&p, n, &c)) == TLK_OK && c.sparse; n--) {
    }
    if (n >= 0 && r == TLK_OK) {
        out = (unsigned char *)malloc((size_t)c.expanded + 1);
        r = tlk_expand(&p, n, out, c.expanded);
        free(out);
    }
    /* Either tlk_chunk or tlk_expand may be the one to refuse; n is -1 if every chunk was sparse,
       and then there is nothing to test. */
    if (n >= 0 && r != TLK_ECHUNK) fail("the last chunk a byte short", n, r, TLK_ECHUNK);
    freefiles(&f);
    if (failures) return 1;
    printf("%u damaged copies refused, a chunk cut short refused; %ld of %ld flipped bits caught, the rest expand\n",
           (unsigned)(sizeof damages / sizeof damages[0]), caught, flips);
    return 0;
}

/* Opens f and expands every chunk into out: the first result that is not
 * TLK_OK, and in *len the bytes expanded. */
static int expandall(const files *f, char a, unsigned char *out, long room, long *len)
{
    tlk_package p;
    tlk_info c;
    long n;
    int r = openbuffers(&p, a, f);
    *len = 0;
    for (n = 0; r == TLK_OK && n < tlk_count(&p); n++) {
        r = tlk_chunk(&p, n, &c);
        if (r == TLK_OK && *len + c.expanded > room) return TLK_ESMALL;
        if (r == TLK_OK) r = tlk_expand(&p, n, out + *len, c.expanded);
        if (r == TLK_OK) *len += c.expanded;
    }
    return r;
}

/* Every byte of the header, the dictionary and the information file inverted
 * in turn, and 2000 bytes of the graphics file evenly spread (each time every
 * chunk expanded). The first three are checked whole: a change there is an
 * error code or changes no expanded byte (an unused field). The graphics file
 * carries no checksum: a changed coded byte that still decodes gives wrong
 * bytes with TLK_OK; counted and printed, and otherwise only TLK_ECHUNK.
 * The walk's checks (the code ends with the chunk's bytes, the length of a
 * tile) catch about half: at least two in five, or one of them is lost. */
static int flips(const char *dir, char a, const char *ext)
{
    static const char *const names[4] = {"header", "dictionary", "information file", "graphics file"};
    files f;
    unsigned char *ref, *out;
    long reflen, len, pos, room, count[4][3], step;
    int r, i, k;
    if (!readfiles(&f, dir, a, ext)) return 1;
    room = 64 * f.len[3] + 65536L;
    ref = (unsigned char *)malloc((size_t)room);
    out = (unsigned char *)malloc((size_t)room);
    if (expandall(&f, a, ref, room, &reflen) != TLK_OK) {
        printf("the package itself does not expand\n");
        return 1;
    }
    memset(count, 0, sizeof count);
    for (i = 0; i < 4; i++)
        for (step = i < 3 ? 1 : f.len[3] / 2000 | 1, pos = 0; pos < f.len[i]; pos += step) {
            f.b[i][pos] ^= 0xFF;
            r = expandall(&f, a, out, room, &len);
            f.b[i][pos] ^= 0xFF;
            k = r != TLK_OK ? 0 : len == reflen && memcmp(out, ref, (size_t)len) == 0 ? 1 : 2;
            count[i][k]++;
            if ((k == 2 && i < 3) || (i == 3 && r != TLK_OK && r != TLK_ECHUNK)) {
                if (failures++ < 20)
                    printf("FAIL %s byte %ld inverted: %s%s\n", names[i], pos, tlk_error(r), k == 2 ? ", wrong bytes" : "");
            }
        }
    for (i = 0; i < 4; i++)
        printf("%s: %ld bytes inverted, %ld error codes, %ld change no expanded byte, %ld expand to wrong bytes with TLK_OK\n",
               names[i], count[i][0] + count[i][1] + count[i][2], count[i][0], count[i][1], count[i][2]);
    if (count[3][0] * 5 < (count[3][0] + count[3][1] + count[3][2]) * 2) {
        printf("FAIL fewer than two in five inverted graphics bytes caught\n");
        failures++;
    }
    free(ref);
    free(out);
    freefiles(&f);
    return failures != 0;
}

/* From files the graphics file's length is the header's end entry: two bytes
 * short (the coder may leave a last byte the code never reaches), only the
 * last chunk with bytes is refused; a byte more is never read. */
static int cut(const char *dir, char a, const char *ext, int shorter)
{
    tlk_package p;
    tlk_info c;
    unsigned char *head, *out;
    char prefix[512];
    long need = 0, n, last = -1;
    int r;
    sprintf(prefix, "%s/", dir);
    tlk_open_files(&p, prefix, a, ext, 0, 0, &need);
    head = (unsigned char *)malloc((size_t)need + 1);
    if ((r = tlk_open_files(&p, prefix, a, ext, head, need, &need)) != TLK_OK) {
        printf("FAIL tlk_open_files: %s\n", tlk_error(r));
        return 1;
    }
    for (n = 0; n < tlk_count(&p); n++) {
        tlk_chunk(&p, n, &c);
        if (!c.sparse) last = n;
    }
    for (n = 0; n < tlk_count(&p); n++) {
        r = tlk_chunk(&p, n, &c);
        if (r == TLK_OK && !c.sparse) {
            out = (unsigned char *)malloc((size_t)c.expanded + 1);
            r = tlk_expand(&p, n, out, c.expanded);
            free(out);
        }
        if (r != (shorter && n == last ? TLK_ECHUNK : TLK_OK)) fail("a chunk", n, r, shorter && n == last ? TLK_ECHUNK : TLK_OK);
    }
    tlk_close(&p);
    free(head);
    if (failures) return 1;
    printf("a graphics file %s than its header says: %s\n", shorter ? "two bytes shorter" : "a byte longer",
           shorter ? "its last chunk refused, the others expand" : "every chunk expands");
    return 0;
}

int main(int argc, char **argv)
{
    if ((argc == 7 || argc == 8) && strcmp(argv[1], "check") == 0)
        return check(argv[2], argv[3][0], argv[4], argv[5], argv[6], argc == 8 ? argv[7] : 0);
    if (argc == 5 && strcmp(argv[1], "damage") == 0) return damaged(argv[2], argv[3][0], argv[4]);
    if (argc == 5 && strcmp(argv[1], "flips") == 0) return flips(argv[2], argv[3][0], argv[4]);
    if (argc == 6 && strcmp(argv[1], "cut") == 0) return cut(argv[2], argv[3][0], argv[4], strcmp(argv[5], "short") == 0);
    printf("usage: tlktest check DIR ADAPTER EXT CHUNKS DATA [SHAPES] | tlktest damage|flips DIR ADAPTER EXT | tlktest cut DIR ADAPTER EXT short|long\n");
    return 2;
}
