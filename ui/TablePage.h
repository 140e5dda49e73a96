#pragma once
// A page of the window: its entry in the window's list of pages (PageKinds.h), its table kind's
// document (the rows, their history, the load, the save and the column rules, see
// document::TableDocument) and the grid that shows the document's rows, with the texts the
// window shows for it. The load and save workflows are TMainForm's.
#include "PageKinds.h"
#include "TStringGrid.h"
#include "TableDocument.h"

#include <QString>

class QPushButton;
class QWidget;

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TablePage {
public:
    TablePage(const PageKind& kind, std::unique_ptr<document::TableDocument> document)
        : Kind(kind),
          DialogTitle(QString::fromLatin1(document->Kind().fileName)),
          document_(std::move(document))
    {
    }

    // The page's entry in the window's list of pages.
    const PageKind& Kind;

    // The page's widgets, made with the window's layout: its tab, the grid over the document's
    // rows, and its Load and Save buttons.
    QWidget* Sheet = nullptr;
    TStringGrid* Grid = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* SaveButton = nullptr;
    // The dialogs' title, which is also the table's file name.
    const QString DialogTitle;
    // "Reading", two blanks, the table's file name and " data.".
    QString ReadingText() const { return QStringLiteral("Reading  ") + DialogTitle + QStringLiteral(" data."); }
    // The field names, the header row.
    const std::vector<std::string>& Header() const { return document_->Header(); }

    document::TableDocument& Document() const { return *document_; }

private:
    std::unique_ptr<document::TableDocument> document_;
};
