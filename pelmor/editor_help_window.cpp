// The help window of the material editor: the rules of deleting, attaching and detaching materials.
#include "pelmor/editor_help_window.h"

#include <QLabel>
#include <QPushButton>

#include "platform/qt_text.h"

namespace pelmor {

EditorHelpWindow::EditorHelpWindow(QWidget* owner) : QDialog(owner) {
    setWindowTitle(platform::toQString("帮助说明"));
    setFixedSize(471, 260);
    auto* text = new QLabel(this);
    // The label breaks lines at LF; the text keeps its CR LF.
    text->setText(platform::toQString(kEditorHelpText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    text->setObjectName(QStringLiteral("helpText"));
    text->setGeometry(16, 12, 440, 196);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* ok = new QPushButton(platform::toQString("确 定"), this);
    ok->setGeometry(366, 218, 90, 28);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
}

}  // namespace pelmor
