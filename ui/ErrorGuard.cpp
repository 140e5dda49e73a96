#include "ErrorGuard.h"

#include "ApplicationTitle.h"
#include "Dialogs.h"

#include <new>

namespace {

// The text with a full stop appended when its last character sorts after ".".
QString WithFullStop(QString text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) text += QLatin1Char('.');
    return text;
}

}  // namespace

// Exception texts are UTF-8: a refused "é" or a folder named "dossier-été" shows as written.
QString ErrorBoxText(const std::string& message) { return WithFullStop(QString::fromUtf8(message)); }

void ShowErrorBox(Dialogs& dialogs, QWidget* parent, const QString& message)
{
    dialogs.ErrorBox(parent, QString::fromLatin1(ApplicationTitle), WithFullStop(message));
}

void ShowCurrentException(Dialogs& dialogs, QWidget* parent)
{
    std::string message;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown error";
    }
    ShowErrorBox(dialogs, parent, QString::fromUtf8(message));
}
