// One apply of a picture on the X11 root route, in a process of its own, the way the root-setting
// tools the wallpaper benchmark compares with each run: the program's own steps of an apply, the
// preview's load of the picture, the save of the wallpaper bitmap and the root window's setter
// handed the picture just written. The display is $DISPLAY's.
// usage: vantry-apply-once PICTURE BITMAP
#include <cstdio>
#include <exception>
#include <memory>

#include "platform/base/log.h"
#include "platform/pictures/picture.h"
#include "platform/wallpaper/wallpaper.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vantry-apply-once PICTURE BITMAP\n");
        return 2;
    }
    vb::StderrLogger log;
    try {
        const auto picture = std::make_shared<const vb::Picture>(vb::loadPicture(argv[1]));
        vb::savePictureBmp(*picture, argv[2]);
        return vb::makeX11RootSetter("", log)->setFromPicture(argv[2], *picture) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantry-apply-once: %s\n", e.what());
        return 1;
    }
}
