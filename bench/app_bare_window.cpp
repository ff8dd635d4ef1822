// A bare toolkit window of the main window's size, shown, then closed.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(465, 290);
    window.show();
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    return app.exec();
}
