// The program's application object and what it sets up around the window.
#ifndef PARVEX_THISAPP_H
#define PARVEX_THISAPP_H

#include <QApplication>
#include <QLocale>
#include <QString>
#include <exception>

#include <vrn>

class QProcessEnvironment;
class QTranslator;

// The 28-byte version-stamp record; nothing reads it, Init marks it.
extern volatile unsigned char gVersionStamp[28];

// Registers and unregisters the compiled-in icon resource.
void InitResources();
void CleanupResources();

// The translation file name for a language ("Parvex_de"; "Parvex_en" for any
// language without a translation of its own).
QString TranslationFileName(QLocale::Language language);
// Where the translations are: "/usr/share/selvane", or PARVEX_TRANSLATION_DIR.
QString TranslationFolder();

// The style the program asks for, "plastique"; the toolkit's default stays
// when it has none of that name.
void UseProgramStyle();

// The environment of the programs that Parvex starts: its own, less the X
// resource name that Parvex gave its windows.
QProcessEnvironment ChildEnvironment();

// No exception crosses the toolkit: a failure in a slot ends the event loop
// and is thrown again once the loop has returned. Slots hand their failures
// over themselves (HandOverFailure); the event dispatch catches the rest.
class ParvexApplication : public QApplication {
public:
    ParvexApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    // Keeps the first failure and leaves every running event loop.
    void Fail(std::exception_ptr failure);
    // Throws the exception that ended the loop, if any.
    void RethrowPending();

private:
    std::exception_ptr pending;
};

// Gives a slot's failure to the program's application object; without one
// (a plain toolkit application) it is thrown on.
void HandOverFailure(std::exception_ptr failure);

class ThisApp : public vrn::Application {
public:
    ThisApp();
    ~ThisApp() override;
    bool Init() override;
    bool Exit() override;
    int Run() override;
    int OnException(std::exception &e) override;

    int ShowMainWindow();
    void LoadTranslation(QTranslator &translator);

private:
    QApplication *application = nullptr;
};

#endif
