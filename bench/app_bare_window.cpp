// A bare toolkit window of the main window's size, shown; the first-paint
// hook beside it ends the program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(465, 290);
    window.show();
    return app.exec();
}
