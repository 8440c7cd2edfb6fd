/* The loader in a DOS program built by a 16-bit compiler (bcc -Md -ansi: a
 * .COM, 16-bit int, no prototypes): opens the package in the current folder
 * from its files, lists every chunk as `tilmak-unpack chunks` does
 * (LIST.TXT) and as tests/loader/shapes.py does (SHAPES.TXT), and writes the expanded bytes of every chunk, one after the
 * other, into OUT.BIN; a chunk larger than the buffer goes in parts.
 *
 *   TLKBCC ADAPTER EXT
 *
 * The arguments are ints and unsigneds on purpose: the header's macros must
 * make them the longs the loader takes.
 */
#include <stdio.h>

#include "tlkload.h"

#define PART 16384

static tlk_package pkg;
static unsigned char head[12288];
static unsigned char buf[PART];

int main(argc, argv)
int argc;
char **argv;
{
    FILE *list, *out, *shapes;
    tlk_info c;
    tlk_shape_info sh;
    long need, n, from, left;
    unsigned size;
    int r, bad = 0, parted = 0;
    if (argc != 3) {
        printf("usage: TLKBCC ADAPTER EXT\n");
        return 2;
    }
    r = tlk_open_files(&pkg, "", argv[1][0], argv[2], head, sizeof head, &need);
    if (r != TLK_OK) {
        printf("TLKBCC: open: %s (header %ld bytes)\n", tlk_error(r), need);
        return 1;
    }
    list = fopen("LIST.TXT", "w");
    out = fopen("OUT.BIN", "wb");
    shapes = fopen("SHAPES.TXT", "w");
    if (!list || !out || !shapes) {
        printf("TLKBCC: cannot write LIST.TXT or OUT.BIN\n");
        return 1;
    }
    for (n = 0; n < tlk_count(&pkg); n++) {
        r = tlk_chunk(&pkg, n, &c);
        if (r != TLK_OK) {
            printf("TLKBCC: chunk %ld: %s\n", n, tlk_error(r));
            bad++;
            continue;
        }
        fprintf(list, "%ld %ld %ld %ld %s\n", n, c.offset, c.coded, c.expanded,
                c.sparse ? "s" : c.prefixed ? "p" : "-");
        r = tlk_shape(&pkg, n, &sh);
        if (r == TLK_EKIND) sh.width = sh.height = sh.orgx = sh.orgy = sh.xl = sh.yl = sh.xh = sh.yh = sh.shifts = 0;
        else if (r != TLK_OK) {
            printf("TLKBCC: chunk %ld: tlk_shape: %s\n", n, tlk_error(r));
            bad++;
        }
        fprintf(shapes, "%ld %d %ld %ld %u %u %d %d %d %d %d %d %d\n", n, c.kind, c.kind == TLK_BITARRAY ? -1L : c.item,
                c.tiles, sh.width, sh.height, sh.orgx, sh.orgy, sh.xl, sh.yl, sh.xh, sh.yh, sh.shifts);
        if (c.expanded <= PART) {
            r = tlk_expand(&pkg, n, buf, sizeof buf);
            if (r == TLK_OK && fwrite(buf, 1, (unsigned)c.expanded, out) != (unsigned)c.expanded) r = -1;
        } else {
            parted++;
            for (from = 0, r = TLK_OK; r == TLK_OK && from < c.expanded; from += size) {
                left = c.expanded - from;
                size = left > PART ? PART : (unsigned)left;
                r = tlk_expand_part(&pkg, n, from, buf, size);
                if (r == TLK_OK && fwrite(buf, 1, size, out) != size) r = -1;
            }
        }
        if (r != TLK_OK) {
            printf("TLKBCC: chunk %ld: %s\n", n, r < 0 ? "cannot write OUT.BIN" : tlk_error(r));
            bad++;
        }
    }
    tlk_close(&pkg);
    fclose(list);
    fclose(out);
    fclose(shapes);
    printf("TLKBCC: %ld chunks listed, %d in parts, %d failed\n", tlk_count(&pkg), parted, bad);
    return bad != 0;
}
