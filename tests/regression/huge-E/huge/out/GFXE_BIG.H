//////////////////////////////////////
//
// Graphics .H file for .BIG
// TILMAK-ed on Fri Dec 25 03:38:51 2026
//
//////////////////////////////////////

typedef enum {
		WHOLEPIC=3,

		CORNERPICM=4,

		FARSPR=5,

		ENUMEND
	     } graphicnums;

//
// Data LUMPs
//

//
// Amount of each data item
//
#define NUMCHUNKS    24
#define NUMFONT      0
#define NUMFONTM     0
#define NUMPICS      1
#define NUMPICM      1
#define NUMSPRITES   1
#define NUMTILE8     0
#define NUMTILE8M    0
#define NUMTILE16    18
#define NUMTILE16M   0
#define NUMTILE32    0
#define NUMTILE32M   0
#define NUMEXTERNS   0
//
// File offsets for data items
//
#define STRUCTPIC    0
#define STRUCTPICM   1
#define STRUCTSPRITE 2

#define STARTFONT    3
#define STARTFONTM   3
#define STARTPICS    3
#define STARTPICM    4
#define STARTSPRITES 5
#define STARTTILE8   6
#define STARTTILE8M  6
#define STARTTILE16  6
#define STARTTILE16M 24
#define STARTTILE32  24
#define STARTTILE32M 24
#define STARTEXTERNS 24

//
// Thank you for using TILMAK!
//
