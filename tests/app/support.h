// Shared by the program's tests: fixture worlds and the toolkit's application.
#ifndef PARVEX_TESTS_APP_SUPPORT_H
#define PARVEX_TESTS_APP_SUPPORT_H

#include <QString>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

class QApplication;
class QWidget;

// Test messages show a QString as its text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace testing_support {

// Writes the world text to a file of this test process and points the
// simulation at it. Must run before the first client API call.
void UseWorld(const std::string &text);

// Sets what every test here expects: offscreen platform, a fixed zone and
// language, the build's translations, no profiles of the machine.
void PrepareEnvironment();

// Creates the application object once per process (destroyed at the end).
// Only for programs whose code under test never makes one of its own.
void EnsureApplication();

// An application object for one case, gone with the case: for a program
// whose code under test makes its own (ThisApp::Run), since one process holds
// one application object at a time.
class ScopedApplication {
public:
    ScopedApplication();
    ~ScopedApplication();
    ScopedApplication(const ScopedApplication &) = delete;
    ScopedApplication &operator=(const ScopedApplication &) = delete;

private:
    std::unique_ptr<QApplication> application_;
};

// Runs fn on the first modal dialog or message box that opens, from inside
// its own event loop; closes it afterwards unless fn did.
void OnNextModal(std::function<void(QWidget *)> fn);

// Runs fn each time an application object is constructed (also one that the
// code under test creates itself), from inside its constructor.
void OnEveryApplication(std::function<void()> fn);

} // namespace testing_support

#endif
