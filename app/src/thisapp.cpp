#include "thisapp.h"

#include <QIcon>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <cstdlib>
#include <memory>

#include <vrn/version_stamp.h>

#include "frmmain.h"
#include "text.h"

// Kept by the linker although nothing reads it.
__attribute__((used)) volatile unsigned char gVersionStamp[vrn::kVersionStampSize] =
    VRN_VERSION_STAMP;

// The toolkit's resource compiler generates both functions; their suffix is the name of the
// resource collection.
int qInitResources_parvex();
int qCleanupResources_parvex();

void InitResources()
{
    // ProgramIcon reads from the ":/res" tree, so this has to run before an icon is asked for.
    qInitResources_parvex();
}

void CleanupResources()
{
    qCleanupResources_parvex();
}

QString TranslationFileName(QLocale::Language language)
{
    // The country plays no part: Austrian and Swiss German both give "Parvex_de". The names have
    // no suffix because QTranslator::load tries ".qm" itself.
    switch (language) {
    case QLocale::Chinese:
        return QStringLiteral("Parvex_zh");
    case QLocale::French:
        return QStringLiteral("Parvex_fr");
    case QLocale::German:
        return QStringLiteral("Parvex_de");
    case QLocale::Hungarian:
        return QStringLiteral("Parvex_hu");
    case QLocale::Italian:
        return QStringLiteral("Parvex_it");
    case QLocale::Japanese:
        return QStringLiteral("Parvex_ja");
    case QLocale::Korean:
        return QStringLiteral("Parvex_ko");
    case QLocale::Portuguese:
        return QStringLiteral("Parvex_pt");
    case QLocale::Spanish:
        return QStringLiteral("Parvex_es");
    default:
        return QStringLiteral("Parvex_en");
    }
}

QString TranslationFolder()
{
    // A variable that is set but empty counts as unset.
    const char *dir = std::getenv("PARVEX_TRANSLATION_DIR");
    if (dir && *dir)
        return QString::fromLocal8Bit(dir);
    return QStringLiteral("/usr/share/selvane");
}

namespace {

const char kResourceName[] = "RESOURCE_NAME";
bool ownResourceName = false;

// Names the program to the desktop while an application object exists: the
// X toolkit makes every window's WM_CLASS of the resource name, which it
// takes from RESOURCE_NAME (the program gives it no argument vector), and
// the application's name. A resource name that the user chose is kept.
class ProgramName {
public:
    ProgramName()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Parvex"));
        if (qEnvironmentVariableIsEmpty(kResourceName)) {
            qputenv(kResourceName, "Parvex");
            ownResourceName = true;
        }
    }
    ~ProgramName()
    {
        if (ownResourceName)
            qunsetenv(kResourceName);
        ownResourceName = false;
    }
    ProgramName(const ProgramName &) = delete;
    ProgramName &operator=(const ProgramName &) = delete;
};

} // namespace

void UseProgramStyle()
{
    if (QStyle *style = QStyleFactory::create(QStringLiteral("plastique")))
        QApplication::setStyle(style);
}

QProcessEnvironment ChildEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (ownResourceName)
        environment.remove(QString::fromLatin1(kResourceName));
    return environment;
}

ParvexApplication::ParvexApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool ParvexApplication::notify(QObject *receiver, QEvent *event)
{
    // Catches every type, as an exception must not unwind through the toolkit's own frames; the
    // event then counts as not handled.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Fail(std::current_exception());
        return false;
    }
}

void ParvexApplication::Fail(std::exception_ptr failure)
{
    // The first failure ends the program; later ones add nothing.
    if (!pending)
        pending = failure;
    quit();
}

void HandOverFailure(std::exception_ptr failure)
{
    // Without an application the instance is null, the cast gives null too, and the caller gets
    // the exception back.
    if (auto *app = dynamic_cast<ParvexApplication *>(QCoreApplication::instance()))
        app->Fail(failure);
    else
        std::rethrow_exception(failure);
}

void ParvexApplication::RethrowPending()
{
    // Cleared before the throw, so a second call does not throw the same failure again; the local
    // copy keeps the exception alive meanwhile.
    if (pending) {
        std::exception_ptr e = pending;
        pending = nullptr;
        std::rethrow_exception(e);
    }
}

ThisApp::ThisApp() : vrn::Application("QX", "Parvex")
{
}

ThisApp::~ThisApp() = default;

bool ThisApp::Init()
{
    gVersionStamp[0] = 0xF0;
    // Only library exceptions become a false result; other types leave Init.
    try {
        return vrn::Application::Init();
    } catch (const vrn::Exception &) {
        return false;
    }
}

bool ThisApp::Exit()
{
    return true;
}

int ThisApp::Run()
{
    InitResources();
    // The toolkit keeps a reference to the count: it must outlive the object.
    static int argc = 0;
    ProgramName name;
    ParvexApplication app(argc, nullptr);
    QTranslator translator;
    UseProgramStyle();
    application = &app;
    ScopeExit forget([this] { application = nullptr; });
    LoadTranslation(translator);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    try {
        return ShowMainWindow();
    } catch (const vrn::Exception &e) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Fatal Error"), Utf8(e.GetText()),
            QMessageBox::Ok);
        box.exec();
        return 0;
    }
}

int ThisApp::ShowMainWindow()
{
    // The result outlives the inner block, whose end destroys the window before a kept failure is
    // thrown.
    int result;
    {
        FrmMain window(nullptr, Qt::WindowFlags());
        window.show();
        application->setWindowIcon(ProgramIcon());
        result = application->exec();
    }
    if (auto *app = dynamic_cast<ParvexApplication *>(application))
        app->RethrowPending();
    return result;
}

void ThisApp::LoadTranslation(QTranslator &translator)
{
    const QString folder = TranslationFolder();
    // If the file for the language is missing, English is tried; if that fails too, nothing is
    // installed and the source texts show.
    if (translator.load(TranslationFileName(QLocale().language()), folder) ||
        translator.load(QStringLiteral("Parvex_en"), folder))
        QCoreApplication::installTranslator(&translator);
}

int ThisApp::OnException(std::exception &e)
{
    QString text;
    if (auto *ve = dynamic_cast<vrn::Exception *>(&e))
        text = Utf8(ve->GetText());
    else
        text = QString::fromUtf8(e.what());
    // The box needs an application object; Run's is gone by now. Without any
    // display the console report stays the only one.
    std::unique_ptr<QApplication> own;
    std::unique_ptr<ProgramName> name;
    static int argc = 0;
    if (!QApplication::instance()) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") &&
            !qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
            return vrn::Application::OnException(e);
        name = std::make_unique<ProgramName>();
        own = std::make_unique<QApplication>(argc, nullptr);
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok);
    box.exec();
    return 0;
}
