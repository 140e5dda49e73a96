/*
 * Builds the help dialog as a QDialog under the given parent, titled "Help".
 */
#include "HelpUnit.h"

THelpForm::THelpForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Help"));
}
