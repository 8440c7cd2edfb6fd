//////////////////////////////////////
//
// Graphics .H file for .KND
// TILMAK-ed on Fri Dec 25 03:39:28 2026
//
//////////////////////////////////////

typedef enum {
		// Lump Start
		SKYPIC=8,
		HOUSEPIC,                            // 9
		// Lump Start
		TREEPIC,                             // 10

		DOORPICM=11,
		KEYPICM,                             // 12

		// Lump Start
		HEROSPR=13,
		BATSPR,                              // 14
		GHOSTSPR,                            // 15
		BOSSSPR,                             // 16

		NOTES=163,
		LEVEL,                               // 164
		ENUMEND
	     } graphicnums;

//
// Data LUMPs
//
#define SCENERY_LUMP_START		8
#define SCENERY_LUMP_END		9

#define EMPTY_LUMP_START		10
#define EMPTY_LUMP_END			9

#define ACTORS_LUMP_START		13
#define ACTORS_LUMP_END			14

#define SMALLTILES_LUMP_START		449
#define SMALLTILES_LUMP_END		520


//
// Amount of each data item
//
#define NUMCHUNKS    165
#define NUMFONT      2
#define NUMFONTM     1
#define NUMPICS      3
#define NUMPICM      2
#define NUMSPRITES   4
#define NUMTILE8     504
#define NUMTILE8M    108
#define NUMTILE16    54
#define NUMTILE16M   54
#define NUMTILE32    18
#define NUMTILE32M   18
#define NUMEXTERNS   2
//
// File offsets for data items
//
#define STRUCTPIC    0
#define STRUCTPICM   1
#define STRUCTSPRITE 2
#define T16MBITARRAY 3
#define T32MBITARRAY 4

#define STARTFONT    5
#define STARTFONTM   7
#define STARTPICS    8
#define STARTPICM    11
#define STARTSPRITES 13
#define STARTTILE8   17
#define STARTTILE8M  18
#define STARTTILE16  19
#define STARTTILE16M 73
#define STARTTILE32  127
#define STARTTILE32M 145
#define STARTEXTERNS 163

//
// Thank you for using TILMAK!
//
