// Linked beside the program's main: quits the event loop as soon as the
// loop first runs, that is once the main window is shown.
#include <QCoreApplication>
#include <QTimer>

namespace {
void QuitWhenShown()
{
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(QuitWhenShown)
