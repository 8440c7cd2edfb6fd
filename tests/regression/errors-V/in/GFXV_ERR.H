//////////////////////////////////////
//
// Graphics .H file for .ERR
// TILMAK-ed on Fri Dec 25 03:36:58 2026
//
//////////////////////////////////////

typedef enum {



		ENUMEND
	     } graphicnums;

//
// Data LUMPs
//

//
// Amount of each data item
//
#define NUMCHUNKS    18
#define NUMFONT      0
#define NUMFONTM     0
#define NUMPICS      0
#define NUMPICM      0
#define NUMSPRITES   0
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
#define STARTFONT    0
#define STARTFONTM   0
#define STARTPICS    0
#define STARTPICM    0
#define STARTSPRITES 0
#define STARTTILE8   0
#define STARTTILE8M  0
#define STARTTILE16  0
#define STARTTILE16M 18
#define STARTTILE32  18
#define STARTTILE32M 18
#define STARTEXTERNS 18

//
// Thank you for using TILMAK!
//
