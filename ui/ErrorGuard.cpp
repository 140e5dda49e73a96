#include "ErrorGuard.h"

#include "Dialogs.h"
#include "Unit1.h"


#include <new>

QString ErrorBoxText(const std::string& message)
{
    QString text = QString::fromLatin1(message);
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) text += QLatin1Char('.');
    return text;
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
    dialogs.ErrorBox(parent, QString::fromLatin1(ApplicationTitle), ErrorBoxText(message));
}
