#include "frmmain.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTreeView>
#include <memory>

#include "frmabout.h"
#include "serverproperties.h"
#include "text.h"
#include "thisapp.h"

template<class Sender, class Signal, class... Args>
void FrmMain::ConnectSlot(Sender *sender, Signal signal, void (FrmMain::*slot)(Args...))
{
    connect(sender, signal, this, [this, slot](Args... args) {
        try {
            (this->*slot)(args...);
        } catch (...) {
            HandOverFailure(std::current_exception());
        }
    });
}

FrmMain::FrmMain(QWidget *parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    ui.setupUi(this);
    ui.treeView->setHeaderHidden(true);
    ui.treeView->setModel(&model);

    ConnectSlot(ui.actionAbout, &QAction::triggered, &FrmMain::HelpAbout);
    ConnectSlot(ui.actionFind_Server, &QAction::triggered, &FrmMain::FindServer);
    ConnectSlot(ui.actionRead_Boxes, &QAction::triggered, &FrmMain::Rescan);
    ConnectSlot(ui.actionExit, &QAction::triggered, &FrmMain::Close);
    ConnectSlot(ui.actionProperties, &QAction::triggered, &FrmMain::OpenProperties);
    ConnectSlot(ui.actionPreferences, &QAction::triggered, &FrmMain::OpenPreferences);
    ConnectSlot(ui.treeView, &QTreeView::clicked, &FrmMain::OnSelect);
    ConnectSlot(ui.treeView, &QTreeView::entered, &FrmMain::OnSelect);
    ConnectSlot(ui.treeView, &QTreeView::doubleClicked, &FrmMain::FindServer);

    ui.actionRead_Boxes->setShortcut(QKeySequence(tr("Ctrl+R")));
    ui.treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    ConnectSlot(ui.treeView, &QWidget::customContextMenuRequested, &FrmMain::ContextMenu);
    ui.actionProperties->setEnabled(false);

    ExpandAndSelect(ui.treeView->rootIndex());
}

FrmMain::~FrmMain()
{
    // Deleting the process object ends a tool that still runs.
    delete configTool;
    configTool = nullptr;
}

void FrmMain::ExpandAndSelect(const QModelIndex &index)
{
    ui.treeView->expand(index);
    int rows = model.rowCount(index);
    for (int row = 0; row < rows; ++row)
        ExpandAndSelect(model.index(row, 0, index));
    if (!ui.treeView->currentIndex().isValid() && dynamic_cast<BoxItem *>(Model::Item(index))) {
        ui.treeView->setCurrentIndex(index);
        OnSelect(index);
    }
}

void FrmMain::OnSelect(const QModelIndex &qmi)
{
    TreeItem *item = Model::Item(qmi);
    if (auto *boxItem = dynamic_cast<BoxItem *>(item)) {
        ShowBox(boxItem->GetBox());
        ui.actionProperties->setEnabled(false);
        return;
    }
    // A port shows its first key; only the first valid row is looked at.
    int rows = model.rowCount(qmi);
    for (int row = 0; row < rows; ++row) {
        QModelIndex child = model.index(row, 0, qmi);
        if (!child.isValid())
            continue;
        if (auto *boxItem = dynamic_cast<BoxItem *>(Model::Item(child))) {
            ShowBox(boxItem->GetBox());
            ui.actionProperties->setEnabled(false);
            return;
        }
        break;
    }
    ClearBox();
    ui.actionProperties->setEnabled(dynamic_cast<ServerItem *>(item) != nullptr);
}

// A rebuild that selects no key must not keep showing a key that is gone.
void FrmMain::AfterRebuild()
{
    ExpandAndSelect(ui.treeView->rootIndex());
    if (!dynamic_cast<BoxItem *>(Model::Item(ui.treeView->currentIndex()))) {
        ClearBox();
        ui.actionProperties->setEnabled(false);
    }
}

void FrmMain::FindServer()
{
    model.FindServer();
    AfterRebuild();
}

void FrmMain::Rescan()
{
    model.Rescan();
    AfterRebuild();
}

void FrmMain::Close()
{
    QCoreApplication::quit();
}

void FrmMain::ContextMenu(const QPoint &)
{
    TreeItem *item = Model::Item(ui.treeView->currentIndex());
    std::unique_ptr<QMenu> menu;
    if (dynamic_cast<ServerItem *>(item)) {
        menu = std::make_unique<QMenu>();
        ConnectSlot(menu->addAction(QStringLiteral("Properties")), &QAction::triggered,
            &FrmMain::OpenProperties);
    } else if (dynamic_cast<NetworkItem *>(item)) {
        menu = std::make_unique<QMenu>();
        ConnectSlot(menu->addAction(QStringLiteral("Find Selvane Server")), &QAction::triggered,
            &FrmMain::FindServer);
    } else {
        return;
    }
    // The search it offers rebuilds the tree while the menu runs: the item
    // pointer is stale once exec returns.
    menu->exec(QCursor::pos());
}

void FrmMain::HelpAbout()
{
    auto about = std::make_unique<FrmAbout>(nullptr, Qt::WindowFlags());
    about->exec();
}

void FrmMain::OpenProperties()
{
    auto *server = dynamic_cast<ServerItem *>(Model::Item(ui.treeView->currentIndex()));
    if (!server)
        return;
    auto properties = std::make_unique<ServerProperties>(nullptr, Qt::WindowFlags());
    properties->Fill(server);
    properties->exec();
}

namespace {

// The configuration tool; PARVEX_CONFIG_TOOL names another one for tests.
QString ConfigToolPath()
{
    QString tool = qEnvironmentVariable("PARVEX_CONFIG_TOOL");
    return tool.isEmpty() ? QStringLiteral("/usr/bin/Quenmar") : tool;
}

} // namespace

// Starts the configuration tool; a choice while it runs ends it instead, and
// the next choice after its end starts it anew.
void FrmMain::OpenPreferences()
{
    // Opening the product's profile creates it when missing, for the tool to
    // find. The tool is never taken from the profile.
    // A profile that cannot be read or saved is reported; the program goes
    // on and the tool starts all the same.
    try {
        vrn::Profiling profile;
        profile.SetMode(3);
        profile.SetScope(2);
        profile.SetProductFolder("SELVANE");
        profile.SetProfileName("Workbay");
        profile.SetVersionKey(2);
        profile.SetTopic("General");
        vrn::FileString programFolder;
        profile.ReadString("Program Folder", programFolder);
    } catch (const vrn::Exception &e) {
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Error"),
            Utf8(e.GetText()), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }

    if (configTool) {
        if (configTool->state() != QProcess::NotRunning) {
            configTool->kill();
            vrn::Sleep(100);
        }
        if (configTool->state() != QProcess::NotRunning)
            return;
        delete configTool;
        configTool = nullptr;
    }
    configTool = new QProcess;
    // Program and arguments apart: no shell sees the path.
    configTool->start(ConfigToolPath(), QStringList(), QIODevice::ReadWrite);
}
