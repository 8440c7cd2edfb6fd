// Draws the layout pictures of docs/screens.md into a folder:
//   layoutdoc DOCDIR
#include <cstdio>

#include "layouts.h"
#include "pngfile/pngfile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layoutdoc DOCDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The whole set is drawn before the first file is written. The vector DrawAll returns lives
    // until the loop ends, so d stays a valid reference.
    for (const layoutdoc::Drawing& d : layoutdoc::DrawAll()) {
        std::string why, path = dir + "/" + d.name;
        if (!tilmak::pngfile::WritePngFile(path, d.canvas.width(), d.canvas.height(), false, d.canvas.rgb().data(),
                                           why)) {
            std::fprintf(stderr, "layoutdoc: %s %s\n", path.c_str(), why.c_str());
            // The first failed write ends the run; pictures written before it stay in the folder.
            return 1;
        }
    }
    return 0;
}
