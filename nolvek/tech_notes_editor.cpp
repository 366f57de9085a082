// The TechNotesEditor: four technical notes typed by the user and written into the template.
#include "nolvek/tech_notes_editor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/dialogs.h"
#include "nolvek/tech_notes_writer.h"
#include "platform/qt_text.h"

namespace nolvek {

using platform::toQString;

TechNotesEditor::TechNotesEditor(std::string templatePath, QWidget* parent)
    : QDialog(parent), templatePath_(std::move(templatePath)) {
    setWindowTitle(toQString("报表技术说明"));
    setFixedSize(575, 273);
    auto* group = new QGroupBox(toQString("修改技术说明"), this);
    auto* grid = new QGridLayout(group);
    const char* labels[4] = {"第一条说明:", "第二条说明:", "第三条说明:", "第四条说明:"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(toQString(labels[i]), group), i, 0);
        edits_[i] = new QLineEdit(group);  // empty every time: the template's notes are not read
        grid->addWidget(edits_[i], i, 1);
    }
    auto* cancel = new QPushButton(toQString("取 消"), this);
    auto* ok = new QPushButton(toQString("确 定"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void TechNotesEditor::confirm() {
    std::array<std::string, 4> notes;
    for (int i = 0; i < 4; ++i) notes[i] = platform::fromQString(edits_[i]->text());
    std::string failure = writeTechNotes(templatePath_, notes);
    if (!failure.empty()) {
        common::messageBox("修改技术说明失败，报表模板没有改变。\r\n\r\n" + failure, common::kIconError,
                           "提示信息:");
        return;
    }
    common::messageBox("修改技术说明成功!", common::kIconInformation, "提示信息:");
    accept();
}

}  // namespace nolvek
