/* tlkload: reads a TILMAK package in a game.
 *
 * C89 and the C library only, so that a 16-bit DOS compiler takes it as
 * well as today's. It allocates nothing: the package record, the header
 * buffer and every output buffer are the caller's. No damaged file makes it
 * read or write outside a buffer.
 *
 * What it checks, each an error code: the dictionary is one tree over the
 * 256 byte values; the information file's counts and first chunk numbers
 * fit one another and the header's length; the header's offsets grow
 * through the graphics file and end at its length; a length prefix fits its
 * coded bytes; a chunk's code gives its expanded length (a tile's: its
 * size, a TILE8 set's: whole tiles) and ends with its coded bytes, not
 * running out of bits before. What it cannot see: the package has no
 * checksum, so a changed coded byte whose code still ends where it should
 * expands to wrong bytes with TLK_OK (about two in five inverted bytes of a
 * graphics file do); the section markers are read only to find the fonts;
 * fields 18 to 20 of the information file and dictionary entry 255 are not
 * read. From files, a graphics file shorter than its header's end entry
 * gives TLK_ECHUNK for a chunk whose code reaches past its end, and bytes
 * past that entry are never read.
 *
 * A package is four files, named by the adapter letter and the extension of
 * the script's BEGIN line (E and DEM here): EGAGRAPH.DEM (the coded chunks),
 * EGAHEAD.DEM (their offsets), EGADICT.DEM (the Huffman dictionary) and
 * GFXINFOE.DEM (46 bytes: which chunks are tiles; a tile chunk carries no
 * length of its own, so the loader needs it and the adapter letter).
 *
 * Files are read forward only: fread and rewind, never fseek to a position
 * or ftell, which some 16-bit C libraries (bcc's) get wrong past 32 KB. The
 * graphics file's length is its header's end entry. Chunks read in the
 * order of their numbers read every byte once; a chunk before the one read
 * last rewinds the graphics file and reads it again from its start. A
 * TILE8 set coded whole, and with -BIT a masked tile, tells its length only
 * when decoded: tlk_chunk walks its code, tlk_expand walks it again (from
 * files, after a rewind).
 *
 * Callers without prototypes (bcc drops them; a K&R compiler has none) get
 * the calls right through the macros below, which cast every chunk number,
 * length and adapter letter, and the pointers that may be null. The other
 * pointers must be of the parameter's own type (a far one where TLK_FAR is
 * far). A program that takes a function's address calls it without them:
 * then pass every long argument as a long (32000L, (long)sizeof buf).
 */
#ifndef TLKLOAD_H
#define TLKLOAD_H

#include <stdio.h>

/* Pointer qualifier of the graphics, header and output buffers. On a 16-bit
 * compiler in the large model, define it as huge for chunks over 64 KB. */
#ifndef TLK_FAR
#define TLK_FAR
#endif

/* Bytes the loader reads from a file at a time (in the package record). */
#ifndef TLK_BUFSIZE
#define TLK_BUFSIZE 512
#endif

#define TLK_OK     0
#define TLK_EARG   1   /* a null pointer, an adapter letter not C, E or V, a name too long */
#define TLK_EOPEN  2   /* a package file cannot be opened */
#define TLK_EREAD  3   /* a package file cannot be read */
#define TLK_EDICT  4   /* the dictionary is no tree over the 256 byte values */
#define TLK_EINFO  5   /* the information file does not describe the chunks */
#define TLK_EHEAD  6   /* the header's offsets do not fit the graphics file */
#define TLK_ERANGE 7   /* no chunk of that number; tlk_expand_part: bytes past its end */
#define TLK_ESMALL 8   /* a buffer of the caller's is too small */
#define TLK_ECHUNK 9   /* the chunk's coded bytes are damaged */
#define TLK_EKIND  10  /* the chunk is no picture or sprite (tlk_shape) */

/* What a chunk holds (tlk_info.kind), in the order of the graphics file. */
#define TLK_PICTABLE   0   /* the pictures' widths and heights */
#define TLK_PICMTABLE  1   /* the masked pictures' */
#define TLK_SPRTABLE   2   /* the sprites' (tlk_shape reads them) */
#define TLK_BITARRAY   3   /* with -BIT: a bit for every masked tile of one size */
#define TLK_FONT       4
#define TLK_FONTM      5
#define TLK_PIC        6
#define TLK_PICM       7
#define TLK_SPRITE     8
#define TLK_TILE8      9   /* the 8x8 tiles: one chunk a set, one a tile with -T8 */
#define TLK_TILE8M     10
#define TLK_TILE16     11
#define TLK_TILE16M    12
#define TLK_TILE32     13
#define TLK_TILE32M    14
#define TLK_EXTERN     15  /* a data file of EXTERN */

/* One chunk, as tlk_chunk finds it. */
typedef struct {
    long offset;    /* in the graphics file (of the length prefix when there is one); -1 sparse */
    long coded;     /* coded bytes, the length prefix not counted */
    long expanded;  /* bytes it expands to; 0 for a sparse tile */
    int sparse;     /* an empty tile slot: no bytes at all */
    int prefixed;   /* a 4-byte expanded length stands before the coded bytes */
    int kind;       /* TLK_PICTABLE ... TLK_EXTERN */
    long item;      /* its place among the chunks of its kind: picture 0, 1, ... */
    long tiles;     /* tiles it holds: a TILE8 set all of them, a tile 1, a sparse one 0 */
} tlk_info;

/* A picture's or a sprite's entry of its table (tlk_shape). */
typedef struct {
    unsigned width;    /* bytes of one row of one plane: 4 pixels a byte on CGA, 8 on EGA, 1 on VGA */
    unsigned height;   /* rows of pixels */
    int orgx, orgy;    /* a sprite's origin, hit rectangle and shift count; 0 for a picture */
    int xl, yl, xh, yh;
    int shifts;
} tlk_shape_info;

/* An open package. Its fields are the loader's; read them through the calls. */
typedef struct {
    unsigned short node[255][2];   /* the dictionary: bit0 and bit1 child of every node */
    unsigned short info[23];       /* the information file */
    char adapter;
    int entry;                     /* 3 or 4 bytes a header entry */
    const unsigned char TLK_FAR *head;
    long numchunks;
    long graphlen;
    const unsigned char TLK_FAR *graph;   /* the graphics file in memory, or 0 */
    FILE *file;                           /* or open */
    long filepos;                         /* where its next fread begins */
    long first[14];    /* first chunk of every section, in file order; [13] the count */
    int t8pertile;     /* 8x8 tiles one chunk each (-T8), not one chunk a set */
    int bitarrays;     /* masked tiles may be stored without their mask (-BIT) */
    long setlen[2];    /* expanded bytes of the TILE8 and TILE8M sets, -1 not known yet */
    long bufpos;       /* file offset of buf[0], -1 none */
    unsigned buflen;
    unsigned char buf[TLK_BUFSIZE];
} tlk_package;

/* Opens the package in the folder dir ("" for the current one, else ending
 * in its separator, "ART\\" or "art/"), adapter 'C', 'E' or 'V', extension
 * ext. The header file is read into headbuf. When headsize is too small for
 * it (or headbuf is 0) the result is TLK_ESMALL and *headneed holds the bytes
 * it takes, so that the caller can find room and call again. The graphics
 * file stays open until tlk_close. */
int tlk_open_files(tlk_package *p, const char *dir, int adapter, const char *ext,
                   unsigned char TLK_FAR *headbuf, long headsize, long *headneed);

/* Opens a package whose files the caller holds in memory. The header and the
 * graphics file are used in place and must stay while the package is open;
 * the dictionary and the information file are copied. */
int tlk_open_buffers(tlk_package *p, int adapter,
                     const unsigned char TLK_FAR *head, long headlen,
                     const unsigned char *dict, long dictlen,
                     const unsigned char *info, long infolen,
                     const unsigned char TLK_FAR *graph, long graphlen);

/* Chunks in the package (the header's entries but the last). */
long tlk_count(const tlk_package *p);

/* Offset, coded and expanded length of chunk n, whether it is sparse, its
 * kind, its place among its kind and the tiles it holds. */
int tlk_chunk(tlk_package *p, long n, tlk_info *c);

/* Expands chunk n into dest, which must hold its expanded length (tlk_chunk);
 * a sparse tile writes nothing. */
int tlk_expand(tlk_package *p, long n, unsigned char TLK_FAR *dest, long destsize);

/* The width and height of picture, masked picture or sprite chunk n, and a
 * sprite's other numbers, from its table chunk (decoded up to the entry).
 * TLK_EKIND: chunk n is none of them; TLK_ECHUNK: the table is not as long
 * as the information file's count says. */
int tlk_shape(tlk_package *p, long n, tlk_shape_info *s);

/* Expands the count bytes of chunk n that begin at byte from of its expanded
 * bytes into dest: a chunk larger than a buffer, in parts. Every call walks
 * the code from the chunk's start; the part that ends the chunk checks that
 * the code ends with it. TLK_ERANGE: bytes past the chunk's end. */
int tlk_expand_part(tlk_package *p, long n, long from, unsigned char TLK_FAR *dest, long count);

/* Closes the graphics file of tlk_open_files. */
void tlk_close(tlk_package *p);

/* The error code in words. */
const char *tlk_error(int code);

/* The casts a call without a prototype needs (see the top); the name in
 * parentheses is the function, also to a preprocessor that would expand it
 * again. */
#ifndef TLK_NO_CASTS
#define tlk_open_files(p, dir, adapter, ext, headbuf, headsize, headneed) \
    (tlk_open_files)(p, dir, (int)(adapter), ext, (unsigned char TLK_FAR *)(headbuf), (long)(headsize), (long *)(headneed))
#define tlk_open_buffers(p, adapter, head, headlen, dict, dictlen, info, infolen, graph, graphlen) \
    (tlk_open_buffers)(p, (int)(adapter), head, (long)(headlen), dict, (long)(dictlen), info, (long)(infolen), \
                     (const unsigned char TLK_FAR *)(graph), (long)(graphlen))
#define tlk_chunk(p, n, c) (tlk_chunk)(p, (long)(n), c)
#define tlk_shape(p, n, s) (tlk_shape)(p, (long)(n), s)
#define tlk_expand(p, n, dest, destsize) (tlk_expand)(p, (long)(n), dest, (long)(destsize))
#define tlk_expand_part(p, n, from, dest, count) (tlk_expand_part)(p, (long)(n), (long)(from), dest, (long)(count))
#endif

#endif
