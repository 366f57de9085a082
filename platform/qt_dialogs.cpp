// The dialogs service on Qt widgets: message boxes and the input box with the system's titles.
#include "platform/qt_dialogs.h"

#include <QInputDialog>
#include <QMessageBox>

#include "platform/qt_text.h"

namespace platform {

common::MessageAnswer QtDialogs::messageBox(const std::string& text, int style, const std::string& title) {
    QMessageBox box;
    box.setWindowTitle(toQString(title));
    box.setText(toQString(text));
    switch (style & 0x70) {
        case common::kIconError: box.setIcon(QMessageBox::Critical); break;
        case common::kIconQuestion: box.setIcon(QMessageBox::Question); break;
        case common::kIconWarning: box.setIcon(QMessageBox::Warning); break;
        case common::kIconInformation: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if ((style & 0x0F) == common::kOkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? common::MessageAnswer::Ok : common::MessageAnswer::Cancel;
}

std::optional<std::string> QtDialogs::inputBox(const std::string& title, const std::string& prompt,
                                               const std::string& initialText) {
    QInputDialog dialog;
    dialog.setWindowTitle(toQString(title));
    dialog.setLabelText(toQString(prompt));
    dialog.setTextValue(toQString(initialText));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return fromQString(dialog.textValue());
}

void installQtDialogs() {
    static QtDialogs service;
    common::setDialogService(&service);
}

}  // namespace platform
