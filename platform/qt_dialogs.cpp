// The dialogs service on Qt widgets: message boxes and the input box with the system's titles.
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTranslator>
#include <algorithm>

#include "common/fs.h"
#include "platform/program_ending.h"
#include "platform/qt_screen.h"
#include "platform/qt_text.h"

namespace platform {

namespace {

// A message of more lines than this shows its first line above a scrolling list of the others, so
// that a list of many files never makes a box taller than the screen; the list shows this many
// lines at most before it scrolls.
constexpr qsizetype kPlainMessageLines = 12;
constexpr int kListedLines = 20;

QMessageBox::Icon messageIcon(int style) {
    switch (style & 0x70) {
        case common::kIconError:
            return QMessageBox::Critical;
        case common::kIconQuestion:
            return QMessageBox::Question;
        case common::kIconWarning:
            return QMessageBox::Warning;
        case common::kIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The lines of a message; a line ends at "\r\n" or "\n".
QStringList messageLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    return lines;
}

// The list of a long message: read-only, each item on its own line, as tall and wide as its lines
// until the box's place on the screen makes it smaller.
class MessageList : public QPlainTextEdit {
  public:
    explicit MessageList(const QStringList& items) {
        setReadOnly(true);
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setPlainText(items.join(u'\n'));
        const QFontMetrics metrics(font());
        int widest = 0;
        for (const QString& item : items) widest = std::max(widest, metrics.horizontalAdvance(item));
        const int margins = 2 * frameWidth() + 2 * static_cast<int>(document()->documentMargin());
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        hint_ =
            QSize(std::clamp(widest + margins + scrollBar + 4, 360, 900),
                  static_cast<int>(std::min<qsizetype>(items.size(), kListedLines)) * metrics.lineSpacing() +
                      margins + scrollBar);
    }
    QSize sizeHint() const override { return hint_; }

  private:
    QSize hint_;
};

// A message listing many items (files, mostly): its first line, the other lines in a scrolling list,
// the closing question of a box with OK and Cancel below the list, and the buttons; the box is
// centred on the screen and kept inside it.
common::MessageAnswer showListMessage(QStringList lines, int style, const QString& title) {
    const bool okCancel = (style & 0x0F) == common::kOkCancel;
    QDialog box;
    box.setWindowTitle(title);
    auto* layout = new QGridLayout(&box);
    layout->setHorizontalSpacing(12);
    const QMessageBox::Icon icon = messageIcon(style);
    if (icon != QMessageBox::NoIcon) {
        auto* picture = new QLabel(&box);
        QStyle::StandardPixmap standard = QStyle::SP_MessageBoxInformation;
        if (icon == QMessageBox::Warning) standard = QStyle::SP_MessageBoxWarning;
        if (icon == QMessageBox::Critical) standard = QStyle::SP_MessageBoxCritical;
        if (icon == QMessageBox::Question) standard = QStyle::SP_MessageBoxQuestion;
        const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        picture->setPixmap(box.style()->standardIcon(standard, nullptr, &box).pixmap(side, side));
        layout->addWidget(picture, 0, 0, Qt::AlignTop);
    }
    auto* heading = new QLabel(lines.takeFirst(), &box);
    heading->setObjectName(QStringLiteral("heading"));
    layout->addWidget(heading, 0, 1);
    QString question;
    if (okCancel && lines.size() > 1) question = lines.takeLast();
    auto* list = new MessageList(lines);
    list->setParent(&box);
    list->setObjectName(QStringLiteral("list"));
    layout->addWidget(list, 1, 1);
    layout->setRowStretch(1, 1);
    if (!question.isEmpty()) {
        auto* closing = new QLabel(question, &box);
        closing->setObjectName(QStringLiteral("question"));
        layout->addWidget(closing, 2, 1);
    }
    auto* buttons = new QDialogButtonBox(
        okCancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok, &box);
    layout->addWidget(buttons, 3, 0, 1, 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setFocus();
    box.adjustSize();
    placeOnScreen(box);
    // Closed without a choice, a box of OK alone still answers OK, as a message box does.
    return box.exec() == QDialog::Accepted || !okCancel ? common::MessageAnswer::Ok
                                                        : common::MessageAnswer::Cancel;
}

}  // namespace

common::MessageAnswer QtDialogs::messageBox(const std::string& text, int style, const std::string& title) {
    const QString shown = toQString(text);
    if (QStringList lines = messageLines(shown); lines.size() > kPlainMessageLines)
        return showListMessage(std::move(lines), style, toQString(title));
    QMessageBox box;
    box.setWindowTitle(toQString(title));
    box.setText(shown);
    box.setIcon(messageIcon(style));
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

bool boxesToStandardError() {
    if (!programEnding()) return false;
    const QWidget* front = QApplication::activeModalWidget();
    return front == nullptr || !front->isVisible() || qobject_cast<const QDialog*>(front) == nullptr;
}

void installQtDialogs() {
    static QtDialogs service;
    common::setDialogService(&service);
    common::setProgramEndingCheck(&boxesToStandardError);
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
