/*
 * Gives tests a world file, a fixed environment and an application object, and lets them act on
 * windows that open while other code blocks in an event loop. Both ways to an application object
 * set the environment first, because Qt picks its platform plugin while the object is constructed,
 * and both hand over the same argc and argv. The two hooks store a callback and return at once;
 * the callback runs later, from a timer or from the application's constructor.
 */
#include "support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace testing_support {

void UseWorld(const std::string &text)
{
    std::string path =
        std::string(PARVEX_BINARY_DIR) + "/tests/app/world-" + std::to_string(getpid()) + ".ini";
    {
        // The inner scope closes the stream, so the text is on disk before ZESIM_FILE names the
        // file.
        std::ofstream out(path, std::ios::trunc);
        out << text;
    }
    setenv("ZESIM_FILE", path.c_str(), 1);
    // Static because the exit handler captures nothing. The path depends on the process id alone,
    // so a second call rewrites the same file and needs no second handler.
    static std::string toRemove;
    toRemove = path;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] { std::remove(toRemove.c_str()); });
    }
}

void PrepareEnvironment()
{
    // The last argument 0 keeps a platform that the caller has already chosen, such as xcb for the
    // tests that need real fonts.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_NUMERIC");
    unsetenv("LANGUAGE");
    setenv("PARVEX_TRANSLATION_DIR", PARVEX_BINARY_DIR "/app/translations", 1);
    // No test opens the machine's product profiles; a test that needs one
    // points this at a folder of its own.
    setenv("VRN_PROFILE_ROOT", PARVEX_BINARY_DIR "/tests/app/no-profiles/", 0);
}

namespace {
std::unique_ptr<QApplication> application;
// QApplication keeps a reference to argc and uses argv for its whole life, so both must outlive
// the object.
int argc = 1;
char arg0[] = "parvex-test";
char *argv[] = {arg0, nullptr};

class ApplicationEnvironment : public ::testing::Environment {
public:
    // Destroys the application while the test program is still running, not during the destruction
    // of static objects.
    void TearDown() override { application.reset(); }
};
} // namespace

void EnsureApplication()
{
    if (application)
        return;
    PrepareEnvironment();
    application = std::make_unique<QApplication>(argc, argv);
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
}

ScopedApplication::ScopedApplication()
{
    PrepareEnvironment();
    application_ = std::make_unique<QApplication>(argc, argv);
}

ScopedApplication::~ScopedApplication() = default;

void OnNextModal(std::function<void(QWidget *)> fn)
{
    // Polls every 5 ms, since the caller is about to block in the modal's own loop. The timer has
    // no parent and goes on polling until a visible modal appears.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before fn runs: if fn spins an event loop, another tick would otherwise call it
        // again.
        timer->stop();
        timer->deleteLater();
        fn(modal);
        // The pointer is used again here, so fn may close the modal but must not delete it.
        if (modal->isVisible()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    timer->start();
}

namespace {
std::function<void()> &StartHook()
{
    static std::function<void()> hook;
    return hook;
}
void CallStartHook()
{
    if (StartHook())
        StartHook()();
}
} // namespace

void OnEveryApplication(std::function<void()> fn)
{
    // Qt keeps the routine for later application objects, so it is added once and later calls just
    // swap the stored function. An empty function switches the hook off.
    static bool added = false;
    StartHook() = std::move(fn);
    if (!added) {
        added = true;
        qAddPreRoutine(CallStartHook);
    }
}

} // namespace testing_support
