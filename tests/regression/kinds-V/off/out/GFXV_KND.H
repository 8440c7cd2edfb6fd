//////////////////////////////////////
//
// Graphics .H file for .KND
// TILMAK-ed on Fri Dec 25 03:39:29 2026
//
//////////////////////////////////////

typedef enum {
		// Lump Start
		SKYPIC=6,
		HOUSEPIC,                            // 7
		// Lump Start
		TREEPIC,                             // 8

		DOORPICM=9,
		KEYPICM,                             // 10

		// Lump Start
		HEROSPR=11,
		BATSPR,                              // 12
		GHOSTSPR,                            // 13
		BOSSSPR,                             // 14

		NOTES=161,
		LEVEL,                               // 162
		ENUMEND
	     } graphicnums;

//
// Data LUMPs
//
#define SCENERY_LUMP_START		6
#define SCENERY_LUMP_END		7

#define EMPTY_LUMP_START		8
#define EMPTY_LUMP_END			7

#define ACTORS_LUMP_START		11
#define ACTORS_LUMP_END			12

#define SMALLTILES_LUMP_START		447
#define SMALLTILES_LUMP_END		518


//
// Amount of each data item
//
#define NUMCHUNKS    163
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

#define STARTFONT    3
#define STARTFONTM   5
#define STARTPICS    6
#define STARTPICM    9
#define STARTSPRITES 11
#define STARTTILE8   15
#define STARTTILE8M  16
#define STARTTILE16  17
#define STARTTILE16M 71
#define STARTTILE32  125
#define STARTTILE32M 143
#define STARTEXTERNS 161

//
// Thank you for using TILMAK!
//
