// The dialogs service on Qt widgets: message boxes and the input box with the system's titles.
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QTranslator>

#include "common/fs.h"
#include "platform/qt_text.h"

namespace platform {

common::MessageAnswer QtDialogs::messageBox(const std::string& text, int style, const std::string& title) {
    QMessageBox box;
    box.setWindowTitle(toQString(title));
    box.setText(toQString(text));
    switch (style & 0x70) {
        case common::kIconError:
            box.setIcon(QMessageBox::Critical);
            break;
        case common::kIconQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case common::kIconWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case common::kIconInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    if ((style & 0x0F) == common::kOkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? common::MessageAnswer::Ok : common::MessageAnswer::Cancel;
}

namespace {

// The input box; with `decimal` its line edit takes only a decimal number: a leading minus, digits
// and one point.
std::optional<std::string> runInputBox(const std::string& title, const std::string& prompt,
                                       const std::string& initialText, bool decimal) {
    QInputDialog dialog;
    dialog.setWindowTitle(toQString(title));
    dialog.setLabelText(toQString(prompt));
    dialog.setTextValue(toQString(initialText));
    auto* edit = decimal ? dialog.findChild<QLineEdit*>() : nullptr;  // exists in text mode
    if (edit != nullptr) {
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), edit));
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return fromQString(dialog.textValue());
}

}  // namespace

std::optional<std::string> QtDialogs::inputBox(const std::string& title, const std::string& prompt,
                                               const std::string& initialText) {
    return runInputBox(title, prompt, initialText, false);
}

std::optional<std::string> QtDialogs::decimalInputBox(const std::string& title, const std::string& prompt,
                                                      const std::string& initialText) {
    return runInputBox(title, prompt, initialText, true);
}

std::optional<std::string> QtDialogs::browseFolder(const std::string& title, const std::string& startFolder) {
    QFileDialog dialog;
    dialog.setWindowTitle(toQString(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (common::fs::isFolder(startFolder))
        dialog.setDirectory(QString::fromStdString(common::fs::toOsPath(startFolder).string()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    std::optional<std::string> gbk = fromQStringExact(chosen);
    if (!gbk) {
        common::messageBox("所选文件夹的路径中有不能保存的字符，请另选一个文件夹：\r\n" + fromQString(chosen),
                           common::kIconWarning, title);
        return std::nullopt;
    }
    return gbk;
}

namespace {

SaveFileAnswer& saveFileAnswer() {
    static SaveFileAnswer answer;
    return answer;
}

}  // namespace

void setSaveFileAnswer(SaveFileAnswer answer) { saveFileAnswer() = std::move(answer); }

std::optional<std::string> askSaveFileName(const std::string& title, const std::string& filter,
                                           const std::string& defaultExtension) {
    std::optional<std::string> chosen;
    if (saveFileAnswer()) {
        chosen = saveFileAnswer()(title, filter);
    } else {
        // "描述|模式|描述|模式" becomes Qt's "描述 (模式);;描述 (模式)".
        QStringList parts = toQString(filter).split(u'|');
        QStringList filters;
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            filters << (parts[i].contains(parts[i + 1])
                            ? parts[i]
                            : parts[i] + QStringLiteral(" (") + parts[i + 1] + QStringLiteral(")"));
        QFileDialog dialog(nullptr, toQString(title));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(filters);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const QString path = dialog.selectedFiles().constFirst();
        chosen = fromQStringExact(path);
        if (!chosen) {
            common::messageBox("所选文件的路径中有不能保存的字符，请另选一个文件：\r\n" + fromQString(path),
                               common::kIconWarning, title);
            return std::nullopt;
        }
    }
    if (!chosen || chosen->empty()) return std::nullopt;
    std::string extension = defaultExtension;
    if (extension.rfind("*", 0) == 0) extension.erase(0, 1);
    if (!extension.empty() && extension[0] != '.') extension.insert(0, ".");
    const size_t slash = chosen->rfind('/');
    const std::string name = slash == std::string::npos ? *chosen : chosen->substr(slash + 1);
    if (!extension.empty() && name.find('.') == std::string::npos) *chosen += extension;
    return chosen;
}

void installQtDialogs() {
    static QtDialogs service;
    common::setDialogService(&service);
}

bool installQtTranslation() {
    static QTranslator* installed = nullptr;
    if (installed != nullptr) return true;
    auto* translator = new QTranslator(qApp);
    // The file is named for the language itself: the process locale stays whatever it is, so no
    // number is ever formatted or read by a Chinese locale.
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

}  // namespace platform
