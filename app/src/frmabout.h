// The about box: heading, platform, version and rights lines.
#ifndef PARVEX_FRMABOUT_H
#define PARVEX_FRMABOUT_H

#include <QDialog>

#include "ui_frmabout.h"

class FrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit FrmAbout(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    const Ui::AboutDlg &Form() const { return ui; }

private:
    Ui::AboutDlg ui;
};

#endif
