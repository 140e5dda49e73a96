#pragma once
// The one guard every handler runs through: an exception ends the handler and is shown in the
// application-wide error box (its text, a full stop appended when the last character sorts after
// ".", the application title as caption, an error icon and OK). The program then goes on.
#include <QString>

#include <exception>
#include <string>

class Dialogs;
class QWidget;

// The box's text for an error message.
QString ErrorBoxText(const std::string& message);

// Shows the error box for a message of the window's own (any characters), completed as
// ErrorBoxText completes one.
void ShowErrorBox(Dialogs& dialogs, QWidget* parent, const QString& message);

// Shows the error box for the exception being handled (call from a catch block).
void ShowCurrentException(Dialogs& dialogs, QWidget* parent);

template <class F>
void Guarded(Dialogs& dialogs, QWidget* parent, F&& handler)
{
    try {
        handler();
    } catch (...) {
        ShowCurrentException(dialogs, parent);
    }
}
