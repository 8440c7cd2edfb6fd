#include "driver/startup.h"

int main(int argc, char** argv) { return tilmak::TilmakMain(argc, argv); }
