#include "frmmain.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScopedValueRollback>
#include <QTreeView>
#include <memory>

#include "frmabout.h"
#include "serverproperties.h"
#include "text.h"
#include "thisapp.h"
#include "treecolumn.h"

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

namespace {

// The forms are drawn in pixels for the 8-point dialog font "MS Shell Dlg",
// which Linux does not have; a condensed face of an installed family holds
// the widest value of each label in the same pixels. The whole window takes
// it, as the form was drawn. The Chinese, Japanese and Korean texts take
// their characters from a face that has them, in the same pixels.
void UseDialogFont()
{
    const QString dialogFont = QStringLiteral("MS Shell Dlg");
    if (QFont::substitutes(dialogFont).isEmpty())
        QFont::insertSubstitutions(dialogFont,
            {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("WenQuanYi Zen Hei")});
}

} // namespace

FrmMain::FrmMain(QWidget *parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    // Before the form: its widgets take the font as they are made.
    UseDialogFont();
    setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
    ui.setupUi(this);
    setWindowIcon(ProgramIcon());
    BuildRowsArea();
    // The form's height counts a menu bar of 21 pixels; the toolkit's is as
    // high as its font needs. The window holds the menu bar and the central
    // widget's content whole, and keeps that size.
    const int menuHeight = ui.menuBar->hasHeightForWidth() ? ui.menuBar->heightForWidth(width())
                                                           : ui.menuBar->sizeHint().height();
    setFixedSize(width(), menuHeight + ui.centralWidget->childrenRect().bottom() + 1);
    ui.treeView->setHeaderHidden(true);
    ui.treeView->setModel(&model);
    // The one column is as wide as its widest text: long names are read
    // whole, scrolling sideways, rather than cut to the view's width.
    treeColumn = new TreeColumnFit(ui.treeView);

    ConnectSlot(ui.actionAbout, &QAction::triggered, &FrmMain::HelpAbout);
    ConnectSlot(ui.actionFind_Server, &QAction::triggered, &FrmMain::FindServer);
    ConnectSlot(ui.actionRead_Boxes, &QAction::triggered, &FrmMain::Rescan);
    ConnectSlot(ui.actionExit, &QAction::triggered, &FrmMain::Close);
    ConnectSlot(ui.actionProperties, &QAction::triggered, &FrmMain::OpenProperties);
    ConnectSlot(ui.actionPreferences, &QAction::triggered, &FrmMain::OpenPreferences);
    ConnectSlot(ui.treeView, &QTreeView::clicked, &FrmMain::OnSelect);
    ConnectSlot(ui.treeView, &QTreeView::entered, &FrmMain::OnSelect);
    ConnectSlot(ui.treeView, &QTreeView::doubleClicked, &FrmMain::FindServer);
    ConnectSlot(ui.treeView->selectionModel(), &QItemSelectionModel::currentChanged,
        &FrmMain::FollowCurrent);

    ui.actionRead_Boxes->setShortcut(QKeySequence(tr("Ctrl+R")));
    ui.treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    ConnectSlot(ui.treeView, &QWidget::customContextMenuRequested, &FrmMain::ContextMenu);
    ui.actionProperties->setEnabled(false);

    ExpandAndSelect(ui.treeView->rootIndex());
}

// The tool goes first (the last member), then the model, then the widgets.
FrmMain::~FrmMain() = default;

void FrmMain::ExpandAndSelect(const QModelIndex &index)
{
    // In one pass: expanding every index one by one lays the whole view out
    // again for each, leaves included. The whole tree is laid out expanded
    // at once; a branch is expanded node by node, then laid out.
    if (index.isValid())
        ui.treeView->expandRecursively(index);
    else
        ui.treeView->expandAll();
    treeColumn->Fit();
    if (ui.treeView->currentIndex().isValid())
        return;
    const QModelIndex first = FirstBox(index);
    if (first.isValid()) {
        {
            QScopedValueRollback<bool> own(selecting, true);
            ui.treeView->setCurrentIndex(first);
        }
        // Shown here, not through the current item's signal: a key that
        // cannot be read fails this call (and so the window's construction).
        OnSelect(first);
    }
}

// A change made with the mouse is shown by the mouse's own signals (clicked,
// entered) once the button is let go: shown here too, it would be shown twice.
void FrmMain::FollowCurrent(const QModelIndex &current)
{
    if (!selecting && current.isValid() && QGuiApplication::mouseButtons() == Qt::NoButton)
        OnSelect(current);
}

// The first key at or below the index, depth first with children in row order.
QModelIndex FrmMain::FirstBox(const QModelIndex &index) const
{
    if (dynamic_cast<BoxItem *>(Model::Item(index)))
        return index;
    const int rows = model.rowCount(index);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex found = FirstBox(model.index(row, 0, index));
        if (found.isValid())
            return found;
    }
    return QModelIndex();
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
        configTool.reset();
    }
    configTool = std::make_unique<QProcess>();
    configTool->setProcessEnvironment(ChildEnvironment());
    // Program and arguments apart: no shell sees the path.
    configTool->start(ConfigToolPath(), QStringList(), QIODevice::ReadWrite);
}
