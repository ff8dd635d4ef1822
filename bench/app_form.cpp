// The main window's form alone, as the Part draws it: the style the program
// asks for, the widgets, menus and texts of the form, shown; no model, no
// tree, no contents. The first-paint hook beside it ends the program. It
// tells how much of the program's start-up the form itself takes.
#include <QApplication>
#include <QMainWindow>
#include <QStyleFactory>

#include "ui_frmmain.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (QStyle *style = QStyleFactory::create(QStringLiteral("plastique")))
        QApplication::setStyle(style);
    QMainWindow window;
    Ui::FrmMain form;
    form.setupUi(&window);
    window.show();
    return app.exec();
}
