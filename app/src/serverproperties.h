// What is known about one key server: name, address, driver and server versions.
#ifndef PARVEX_SERVERPROPERTIES_H
#define PARVEX_SERVERPROPERTIES_H

#include <QDialog>

#include "ui_serverproperties.h"

class ServerItem;

class ServerProperties : public QDialog {
    Q_OBJECT

public:
    explicit ServerProperties(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void Fill(ServerItem *item);

    const Ui::ServerProperties &Form() const { return ui; }

private:
    Ui::ServerProperties ui;
};

#endif
