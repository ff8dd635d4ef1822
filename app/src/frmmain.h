// The program's main window: the key tree and the contents of the selected key.
#ifndef PARVEX_FRMMAIN_H
#define PARVEX_FRMMAIN_H

#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>

#include <dkn>
#include <vrn>

#include "model.h"
#include "ui_frmmain.h"

class QLabel;
class QProcess;
class QScrollArea;
class TreeColumnFit;

// The three flags of an entry word as "S", "P", "D" or "-" each.
vrn::StringBase<char> EntryFlagText(std::uint32_t word);

class FrmMain : public QMainWindow {
    Q_OBJECT

public:
    enum LabelStyle {
        Plain,
        Framed,
        Bold
    };

    explicit FrmMain(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~FrmMain() override;

    void ExpandAndSelect(const QModelIndex &index);
    void ShowBox(dkn::Box *box);
    void ClearBox();
    bool ShowEntry(const ZebBoxEntry &entry, int slot, int row);
    QLabel *AddLabel(
        const QRect &rect, const QString &text, Qt::Alignment alignment, LabelStyle style);
    QLabel *AddFramedLabel(const QRect &rect, const QString &text, Qt::Alignment alignment);

    // For tests: the form, the model and the widgets of the contents display.
    const Ui::FrmMain &Form() const { return ui; }
    Model &TreeModel() { return model; }
    const QList<QWidget *> &DisplayWidgets() const { return displayWidgets; }
    const QProcess *ConfigTool() const { return configTool.get(); }

public slots:
    virtual void HelpAbout();
    virtual void FindServer();
    virtual void Rescan();
    virtual void OnSelect(const QModelIndex &qmi);
    virtual void Close();
    virtual void ContextMenu(const QPoint &qp);
    virtual void OpenProperties();
    virtual void OpenPreferences();

private:
    // Connects a signal to one of the slots; what the slot throws is handed
    // to the application object instead of unwinding through the toolkit.
    template<class Sender, class Signal, class... Args>
    void ConnectSlot(Sender *sender, Signal signal, void (FrmMain::*slot)(Args...));

    void AfterRebuild();
    // The display follows the tree's current item, however it moved.
    void FollowCurrent(const QModelIndex &current);
    QModelIndex FirstBox(const QModelIndex &index) const;
    void BuildRowsArea();
    // The ten fixed labels of the contents display.
    std::array<QLabel *, 10> FixedLabels() const;

    QList<QWidget *> displayWidgets;
    Model model;
    Ui::FrmMain ui;
    // The rows of the key shown, in a scrolling area of the group box.
    QScrollArea *rowsArea = nullptr;
    QWidget *rows = nullptr;
    // Sizes the tree's column to its texts; the tree's child.
    TreeColumnFit *treeColumn = nullptr;
    // Set while the window itself makes an item current and shows it.
    bool selecting = false;
    // Deleting it ends a tool that still runs.
    std::unique_ptr<QProcess> configTool;
};

#endif
