#pragma once
// A cell too narrow for its text shows the whole text as its tooltip, as spreadsheets do; a cell
// that shows all of its text has none, unless the model gives it one (a skill name's
// description), which then shows under the text. A long text shows its start (see ShownText in
// gridview/GridModel.h).
#include <QObject>

class QTableView;

class CellToolTips : public QObject {
public:
    // Watches the view's tooltip requests from now on; the object belongs to the view.
    static void Install(QTableView& view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CellToolTips(QTableView& view);
    QTableView& view_;
    QObject* viewport_;  // the view's viewport, whose tooltip events are watched
};
