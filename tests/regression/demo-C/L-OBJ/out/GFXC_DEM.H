//////////////////////////////////////
//
// Graphics .H file for .DEM
// TILMAK-ed on Fri Dec 25 03:38:40 2026
//
//////////////////////////////////////

typedef enum {
		TITLEPIC=5,
		LOGOPIC,                             // 6

		BUTTONPICM=7,

		PLAYERSPR=8,
		PLAYER2SPR,                          // 9

		PALETTE=93,
		LEVEL1MAP,                           // 94
		ENUMEND
	     } graphicnums;

//
// Data LUMPs
//
#define LEVEL1_LUMP_START		12
#define LEVEL1_LUMP_END			47


//
// Amount of each data item
//
#define NUMCHUNKS    95
#define NUMFONT      1
#define NUMFONTM     1
#define NUMPICS      2
#define NUMPICM      1
#define NUMSPRITES   2
#define NUMTILE8     36
#define NUMTILE8M    36
#define NUMTILE16    54
#define NUMTILE16M   18
#define NUMTILE32    9
#define NUMTILE32M   0
#define NUMEXTERNS   2
//
// File offsets for data items
//
#define STRUCTPIC    0
#define STRUCTPICM   1
#define STRUCTSPRITE 2

#define STARTFONT    3
#define STARTFONTM   4
#define STARTPICS    5
#define STARTPICM    7
#define STARTSPRITES 8
#define STARTTILE8   10
#define STARTTILE8M  11
#define STARTTILE16  12
#define STARTTILE16M 66
#define STARTTILE32  84
#define STARTTILE32M 93
#define STARTEXTERNS 93

//
// Thank you for using TILMAK!
//
