// Saves a screenshot of the X screen, or of a part of it, as a PNG:
//   grab_screen OUTPUT.png [WIDTHxHEIGHT+X+Y]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int width = -1, height = -1, x = 0, y = 0;
    if ((argc != 2 && argc != 3) ||
        (argc == 3 && std::sscanf(argv[2], "%dx%d+%d+%d", &width, &height, &x, &y) != 4)) {
        std::fprintf(stderr, "usage: grab_screen OUTPUT.png [WIDTHxHEIGHT+X+Y]\n");
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen ||
        !screen->grabWindow(0, x, y, width, height).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "grab_screen: cannot grab or save\n");
        return 1;
    }
    return 0;
}
