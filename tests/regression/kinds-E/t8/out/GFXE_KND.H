//////////////////////////////////////
//
// Graphics .H file for .KND
// TILMAK-ed on Fri Dec 25 03:39:28 2026
//
//////////////////////////////////////

typedef enum {
		// Lump Start
		SKYPIC=9,
		HOUSEPIC,                            // 10
		// Lump Start
		TREEPIC,                             // 11

		DOORPICM=12,
		KEYPICM,                             // 13

		// Lump Start
		HEROSPR=14,
		BATSPR,                              // 15
		GHOSTSPR,                            // 16
		BOSSSPR,                             // 17

		NOTES=774,
		LEVEL,                               // 775
		ENUMEND
	     } graphicnums;

//
// Data LUMPs
//
#define SCENERY_LUMP_START		9
#define SCENERY_LUMP_END		10

#define EMPTY_LUMP_START		11
#define EMPTY_LUMP_END			10

#define ACTORS_LUMP_START		14
#define ACTORS_LUMP_END			15

#define SMALLTILES_LUMP_START		450
#define SMALLTILES_LUMP_END		521


//
// Amount of each data item
//
#define NUMCHUNKS    776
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
#define T8MBITARRAY  3
#define T16MBITARRAY 4
#define T32MBITARRAY 5

#define STARTFONT    6
#define STARTFONTM   8
#define STARTPICS    9
#define STARTPICM    12
#define STARTSPRITES 14
#define STARTTILE8   18
#define STARTTILE8M  522
#define STARTTILE16  630
#define STARTTILE16M 684
#define STARTTILE32  738
#define STARTTILE32M 756
#define STARTEXTERNS 774

//
// Thank you for using TILMAK!
//
