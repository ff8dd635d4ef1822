// Linked into both start-up benchmarks: at the first paint of a window the
// program prints how long it took from its start and then quits. The start
// is PARVEX_BENCH_T0, the wall clock in seconds (bash's EPOCHREALTIME) read
// by the launching shell right before it execs the program, so that every
// wrapper around the launch stays outside the timed span.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double NowSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!done && event->type() == QEvent::Paint && widget && widget->isWindow()) {
            done = true;
            // The window's children paint in the same pass: read the clock
            // once the pass has ended.
            QTimer::singleShot(0, [] {
                const char *t0 = std::getenv("PARVEX_BENCH_T0");
                if (t0 && *t0)
                    std::printf(
                        "first paint after %.3f ms\n", (NowSeconds() - std::atof(t0)) * 1e3);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool done = false;
};

void WatchFirstPaint()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaint(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchFirstPaint)
