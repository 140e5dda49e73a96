#pragma once
// The help window: the keyboard reference of the grids, a disclaimer, two web links, a
// donation picture and a Close button. Created hidden at start, shown modally on demand.
#include <QDialog>

class THelpForm : public QDialog {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);
};
