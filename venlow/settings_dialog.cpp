// The SettingsDialog "系统设置": series parameters, data and report folders and optimisation
// settings, read from and written to szwj.ini.
#include "venlow/settings_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/ini.h"
#include "common/texts.h"
#include "platform/qt_text.h"

namespace venlow {

using platform::fromQString;
using platform::toQString;

namespace {

// kTitle is both the window title and the title of every message box; the two group titles also
// title the browse dialogs and name the folder boxes in messages.
const char* const kTitle = "系统设置";
const char* const kDataFolderGroup = "门窗数据保存路径";
const char* const kReportFolderGroup = "输出EXCEL表格保存路径";

// A label and its edit box in a grid, from the given column on.
void addLabelled(QGridLayout* grid, int row, int column, const char* label, QLineEdit* edit) {
    grid->addWidget(new QLabel(toQString(label)), row, column);
    grid->addWidget(edit, row, column + 1);
}

// A label and its edit box in the next row of a grid.
void addRow(QGridLayout* grid, const char* label, QLineEdit* edit) {
    // Each call appends a row below those already in the grid, so the order of the calls is the
    // order on screen.
    addLabelled(grid, grid->rowCount(), 0, label, edit);
}

// The object name is the setting's id, by which the controls are found with findChild.
QCheckBox* namedCheckBox(const char* text, const char* name) {
    auto* box = new QCheckBox(toQString(text));
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QRadioButton* namedRadio(const char* text, const char* name) {
    auto* radio = new QRadioButton(toQString(text));
    radio->setObjectName(QString::fromLatin1(name));
    return radio;
}

// Word wrap lets the long notes fit the fixed window width.
QLabel* note(const char* text) {
    auto* label = new QLabel(toQString(text));
    label->setWordWrap(true);
    return label;
}

// The number boxes and the numbers each takes. The minimum yield, heights and mullion length are
// read back as whole numbers; the stock length, the kerf and the series parameters are lengths in mm
// that may have a fraction ("4.5").
struct NumberBox {
    const char* id;
    common::NumberField field;
};
// refusal reads kNumberBoxes[0] and kNumberBoxes[1] as the stock length and the kerf, so ylc and
// jf must stay first; the boxes are checked in this order, and the first one refused is the one
// named.
const NumberBox kNumberBoxes[] = {
    {"yhsz/ylc", {{}, 0, 20000, false, true}}, {"yhsz/jf", {{}, 0, 50}},
    {"yhsz/yhl", {{}, 0, 100, true}},          {"pkcs/jdgdz", {{}, 0, 100000, true}},
    {"tlcs/jdgdz", {{}, 0, 100000, true}},     {"pkcs/jqcd", {{}, 0, 100000, true}},
    {"pkcs/ldj", {{}, -100000, 100000}},       {"pkcs/cs", {{}, -100000, 100000}},
    {"pkcs/wdj", {{}, -100000, 100000}},       {"pkcs/zsj", {{}, -100000, 100000}},
    {"pkcs/yxxz", {{}, -100000, 100000}},      {"pkcs/blrcl", {{}, -100000, 100000}},
    {"tlcs/sgjl", {{}, -100000, 100000}},      {"tlcs/skjl", {{}, -100000, 100000}},
    {"tlcs/blrcl", {{}, -100000, 100000}},     {"tlcs/gblrcl", {{}, -100000, 100000}},
    {"tlcs/yxxz", {{}, -100000, 100000}},
};

}  // namespace

// Registers an edit box three ways: its object name and its key in edits_ are both "section/key",
// and names_ keeps the name messages use. Because edits_ is a map, loops over it run in the order
// of the ids ("mlsz/bgml" before "pkcs/cs"), not the order on screen; with two bad boxes the
// message names the first id.
QLineEdit* SettingsDialog::addEdit(const char* section, const char* key, const char* name) {
    auto* edit = new QLineEdit;
    std::string id = std::string(section) + "/" + key;
    edit->setObjectName(QString::fromLatin1(id.c_str()));
    edits_[id] = edit;
    names_[edit] = name;
    return edit;
}

// Builds the two tab pages, the two folder groups, the optimisation group and the OK button, then
// ties each governed box to its control, and loads the file last so that boxes and enabled states
// show its values.
SettingsDialog::SettingsDialog(std::string iniPath, QWidget* parent)
    : QDialog(parent), iniPath_(std::move(iniPath)) {
    setWindowTitle(toQString(kTitle));
    // A fixed size: the layout's minimum must fit inside it, which is why margins and spacing are
    // made small below.
    setFixedSize(524, 556);

    // Every number box is registered like any edit box and kept 70 pixels wide.
    auto numberEdit = [this](const char* section, const char* key, const char* name) {
        QLineEdit* edit = addEdit(section, key, name);
        edit->setFixedWidth(70);
        return edit;
    };

    // Page "平开系列参数".
    auto* casement = new QWidget;
    {
        auto* basic = new QGroupBox(toQString("基本设置"));
        auto* grid = new QGridLayout(basic);
        addRow(grid, "内平开扇搭接量:", numberEdit("pkcs", "ldj", "平开系列参数 - 内平开扇搭接量"));
        addRow(grid, "平开框槽深:", numberEdit("pkcs", "cs", "平开系列参数 - 平开框槽深"));
        addRow(grid, "外平开扇搭接量:", numberEdit("pkcs", "wdj", "平开系列参数 - 外平开扇搭接量"));
        addRow(grid, "转向框缩减量:", numberEdit("pkcs", "zsj", "平开系列参数 - 转向框缩减量"));
        addRow(grid, "压线尺寸修正值:", numberEdit("pkcs", "yxxz", "平开系列参数 - 压线尺寸修正值"));

        auto* glass = new QGroupBox(toQString("玻璃设置"));
        auto* glassGrid = new QGridLayout(glass);
        addRow(glassGrid, "玻璃入槽减量:", numberEdit("pkcs", "blrcl", "平开系列参数 - 玻璃入槽减量"));
        // Each check box spans both columns of the glass grid, on a row of its own.
        casementGhsz_ = namedCheckBox("满足1.5平米自动钢化", "pkcs/ghsz");
        casementJdgd_ = namedCheckBox("距地高度自动钢化", "pkcs/jdgd");
        glassGrid->addWidget(casementGhsz_, glassGrid->rowCount(), 0, 1, 2);
        glassGrid->addWidget(casementJdgd_, glassGrid->rowCount(), 0, 1, 2);
        addRow(glassGrid, "距地高度:", numberEdit("pkcs", "jdgdz", "平开系列参数 - 距地高度"));

        auto* beads = new QGroupBox(toQString("压线设置"));
        auto* beadRow = new QHBoxLayout(beads);
        // Radio buttons are exclusive among those with the same parent: the ktjd pair sits in the
        // bead group and the jq pair in the mullion group, so each pair keeps one choice of its
        // own.
        ktjd90_ = namedRadio("横通竖顶", "pkcs/ktjd=90");
        ktjd45_ = namedRadio("全局45度", "pkcs/ktjd=45");
        beadRow->addWidget(ktjd90_);
        beadRow->addWidget(ktjd45_);

        auto* mullions = new QGroupBox(toQString("自动设置加强中挺"));
        auto* mullionGrid = new QGridLayout(mullions);
        jqYes_ = namedRadio("大于值自动设置", "pkcs/jq=yes");
        jqNo_ = namedRadio("不设置", "pkcs/jq=no");
        mullionGrid->addWidget(jqYes_, 0, 0);
        mullionGrid->addWidget(jqNo_, 0, 1);
        auto* threshold = new QHBoxLayout;
        threshold->addWidget(new QLabel(toQString("大于值:")));
        threshold->addWidget(numberEdit("pkcs", "jqcd", "平开系列参数 - 大于值"));
        threshold->addStretch();
        // The threshold row spans both columns below the two radios.
        mullionGrid->addLayout(threshold, 1, 0, 1, 2);

        auto* page = new QGridLayout(casement);
        page->addWidget(basic, 0, 0);
        page->addWidget(glass, 0, 1);
        page->addWidget(beads, 1, 0);
        page->addWidget(mullions, 1, 1);
    }

    // Page "推拉系列参数".
    auto* sliding = new QWidget;
    {
        auto* overlap = new QGroupBox(toQString("推拉搭接设置"));
        auto* grid = new QGridLayout(overlap);
        addLabelled(grid, 0, 0,
                    "推拉扇高度减量:", numberEdit("tlcs", "sgjl", "推拉系列参数 - 推拉扇高度减量"));
        addLabelled(grid, 0, 2,
                    "推拉扇宽度减量:", numberEdit("tlcs", "skjl", "推拉系列参数 - 推拉扇宽度减量"));
        // Column 4 takes the spare width, keeping both pairs at the left; the notes below span all
        // five columns.
        grid->setColumnStretch(4, 1);
        grid->addWidget(
            note("说明：推拉扇高度减量默为4mm,如扇过宽应相应增加该值，放便安装。常规下不需要设置该值。"), 1,
            0, 1, 5);
        grid->addWidget(note("说明：如推拉扇需要安装缓冲垫，则设置该值。(该值为推拉扇与边封之间的间距）"
                             "默认不需要安装缓冲垫，此值为0"),
                        2, 0, 1, 5);

        auto* glass = new QGroupBox(toQString("玻璃设置"));
        auto* glassGrid = new QGridLayout(glass);
        addRow(glassGrid, "扇玻璃入槽减量:", numberEdit("tlcs", "blrcl", "推拉系列参数 - 扇玻璃入槽减量"));
        addRow(glassGrid, "固玻璃入槽减量:", numberEdit("tlcs", "gblrcl", "推拉系列参数 - 固玻璃入槽减量"));
        slidingGhsz_ = namedCheckBox("满足1.5平米自动钢化", "tlcs/ghsz");
        slidingJdgd_ = namedCheckBox("距地高度自动钢化", "tlcs/jdgd");
        glassGrid->addWidget(slidingGhsz_, glassGrid->rowCount(), 0, 1, 2);
        glassGrid->addWidget(slidingJdgd_, glassGrid->rowCount(), 0, 1, 2);
        glassGrid->addWidget(numberEdit("tlcs", "jdgdz", "推拉系列参数 - 距地高度"), glassGrid->rowCount(),
                             1);

        auto* beads = new QGroupBox(toQString("压线设置"));
        auto* beadGrid = new QGridLayout(beads);
        addRow(beadGrid, "压线尺寸修正值:", numberEdit("tlcs", "yxxz", "推拉系列参数 - 压线尺寸修正值"));

        auto* page = new QGridLayout(sliding);
        page->addWidget(overlap, 0, 0, 1, 2);
        page->addWidget(glass, 1, 0);
        // AlignTop keeps the one-row bead group at the top of its cell instead of stretched to the
        // glass group's height.
        page->addWidget(beads, 1, 1, Qt::AlignTop);
    }

    auto* tabs = new QTabWidget;
    tabs->addTab(casement, toQString("平开系列参数"));
    tabs->addTab(sliding, toQString("推拉系列参数"));

    // The two folders.
    auto folderGroup = [this](const char* title, const char* key, void (SettingsDialog::*browse)()) {
        auto* group = new QGroupBox(toQString(title));
        auto* row = new QHBoxLayout(group);
        row->addWidget(addEdit("mlsz", key, title));
        auto* button = new QPushButton(toQString("浏览..."));
        button->setObjectName(QString::fromLatin1((std::string("mlsz/") + key + "/browse").c_str()));
        // Without autoDefault the browse button never becomes the default while it has focus, so
        // Enter keeps going to OK.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, browse] { (this->*browse)(); });
        row->addWidget(button);
        return group;
    };

    auto* optimisation = new QGroupBox(toQString("优化设置"));
    {
        auto* grid = new QGridLayout(optimisation);
        addLabelled(grid, 0, 0, "原料长度:", numberEdit("yhsz", "ylc", "优化设置 - 原料长度"));
        addLabelled(grid, 0, 2, "锯缝:", numberEdit("yhsz", "jf", "优化设置 - 锯缝"));
        sfdc_ = namedCheckBox("优化率低于值定尺优化", "yhsz/sfdc");
        grid->addWidget(sfdc_, 1, 0, 1, 2);
        addLabelled(grid, 1, 2, "低于值:", numberEdit("yhsz", "yhl", "优化设置 - 低于值"));
        grid->addWidget(new QLabel(QStringLiteral("%")), 1, 4);
        grid->setColumnStretch(5, 1);
    }

    auto* ok = new QPushButton(toQString("确 定"));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    // OK goes through confirm rather than straight to accept, so the dialog closes only once the
    // values pass and are written.
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(folderGroup(kDataFolderGroup, "data", &SettingsDialog::browseDataFolder));
    layout->addWidget(folderGroup(kReportFolderGroup, "bgml", &SettingsDialog::browseReportFolder));
    layout->addWidget(optimisation);
    layout->addLayout(buttons);

    // The window has the fixed size of the form: keep the controls close together.
    for (QLayout* inner : findChildren<QLayout*>()) {
        inner->setContentsMargins(8, 4, 8, 4);
        inner->setSpacing(4);
    }

    // Enable rules: "大于值:" while "不设置" is not chosen, each height box and "低于值:" while
    // their check box is checked.
    QLineEdit* jqcd = edits_.at("pkcs/jqcd");
    // Only jqNo_ is watched: choosing "大于值自动设置" unchecks "不设置", whose toggled(false) enables the
    // box again.
    connect(jqNo_, &QRadioButton::toggled, jqcd, [jqcd](bool on) { jqcd->setEnabled(!on); });
    // toggled passes the new state, which setEnabled takes as it is.
    connect(casementJdgd_, &QCheckBox::toggled, edits_.at("pkcs/jdgdz"), &QWidget::setEnabled);
    connect(slidingJdgd_, &QCheckBox::toggled, edits_.at("tlcs/jdgdz"), &QWidget::setEnabled);
    connect(sfdc_, &QCheckBox::toggled, edits_.at("yhsz/yhl"), &QWidget::setEnabled);

    // Loading runs after the connections; the enabled states do not rest on the signals it raises,
    // as its last lines set them directly.
    loadSettings();
}

// Fills every edit box from the file, splitting its id at the first slash: "mlsz/data" reads key
// data of section mlsz. Can be called again to show the file anew.
void SettingsDialog::loadSettings() {
    for (const auto& [id, edit] : edits_) {
        size_t slash = id.find('/');
        edit->setText(toQString(common::iniRead(iniPath_, id.substr(0, slash), id.substr(slash + 1))));
    }
    auto read = [this](const char* section, const char* key) {
        return common::iniRead(iniPath_, section, key);
    };
    // The radio buttons and check boxes, each with the state its text gives; a missing jq, jdgd or
    // sfdc shows checked, a missing ghsz unchecked.
    (read("pkcs", "ktjd") == "90" ? ktjd90_ : ktjd45_)->setChecked(true);
    (read("pkcs", "jq") == "no" ? jqNo_ : jqYes_)->setChecked(true);
    // The comparisons are exact: ghsz is checked only for "yes", jdgd and sfdc are unchecked only
    // for "no"; any other text, an empty one included, counts as the default.
    casementGhsz_->setChecked(read("pkcs", "ghsz") == "yes");
    slidingGhsz_->setChecked(read("tlcs", "ghsz") == "yes");
    casementJdgd_->setChecked(read("pkcs", "jdgd") != "no");
    slidingJdgd_->setChecked(read("tlcs", "jdgd") != "no");
    sfdc_->setChecked(read("yhsz", "sfdc") != "no");
    // A check box already in the read state raises no signal: set every enabled state here.
    edits_.at("pkcs/jqcd")->setEnabled(!jqNo_->isChecked());
    edits_.at("pkcs/jdgdz")->setEnabled(casementJdgd_->isChecked());
    edits_.at("tlcs/jdgdz")->setEnabled(slidingJdgd_->isChecked());
    edits_.at("yhsz/yhl")->setEnabled(sfdc_->isChecked());
}

// Checks run in a fixed order and stop at the first refusal: line breaks in any box, texts that
// would not read back, the number boxes, kerf against stock length, then the two folders. A kerf
// of one tab is thus refused for its blank ends before its number is checked.
std::string SettingsDialog::refusal() const {
    for (const auto& [id, edit] : edits_) {
        if (edit->text().contains(QLatin1Char('\r')) || edit->text().contains(QLatin1Char('\n')))
            return "“" + names_.at(edit) + "”中不能含有换行。";
    }
    // The file's reader drops blanks and tabs at either end and surrounding double quotes: such a
    // text would be read back as another value (another folder).
    for (const auto& [id, edit] : edits_) {
        if (!common::iniValueReadsBack(fromQString(edit->text())))
            return "“" + names_.at(edit) + "”的开头和末尾不能有空格或制表符，也不能用双引号括起来。";
    }
    // A number box holds a number its reader takes as typed; an empty box is a setting not made,
    // as a key missing from the file.
    for (const NumberBox& box : kNumberBoxes) {
        QLineEdit* edit = edits_.at(box.id);
        const std::string typed = fromQString(edit->text());
        // An empty box passes; any other text must give a value under that box's field, or the
        // message states the field's rule with the text as typed.
        if (!typed.empty() && !common::readTypedNumber(typed, box.field).value)
            return "“" + names_.at(edit) + "”" + common::numberFieldRule(box.field) + ",现在是“" + typed +
                   "”。";
    }
    // Stock and kerf are read again to compare them; when either has no value the comparison is
    // skipped. The kerf must be strictly smaller: 4.5 against a stock of 4.5 is refused, against
    // 4.6 accepted.
    const common::TypedNumber stock =
        common::readTypedNumber(fromQString(edits_.at("yhsz/ylc")->text()), kNumberBoxes[0].field);
    const common::TypedNumber kerf =
        common::readTypedNumber(fromQString(edits_.at("yhsz/jf")->text()), kNumberBoxes[1].field);
    if (stock.value && kerf.value && *kerf.value >= *stock.value)
        return "“" + names_.at(edits_.at("yhsz/jf")) + "”必须小于原料长度。";
    // A folder text with a character the exact conversion cannot keep is refused first, then
    // checkDataFolder gives any reason it may not serve. An empty folder is named by the group
    // title alone, any other with its text in quotes, as in 输出EXCEL表格保存路径“/”.
    for (const char* key : {"data", "bgml"}) {
        QLineEdit* edit = edits_.at(std::string("mlsz/") + key);
        const std::string& name = names_.at(edit);
        std::optional<std::string> folder = platform::fromQStringExact(edit->text());
        if (!folder)
            return name + "“" + fromQString(edit->text()) + "”中有不能保存的字符，请另选一个文件夹。";
        std::string reason = common::fs::checkDataFolder(*folder);
        if (!reason.empty())
            return name + (folder->empty() ? "" : "“" + *folder + "”") + "不能使用：" + reason;
    }
    return {};
}

void SettingsDialog::confirm() {
    std::string reason = refusal();
    if (!reason.empty()) {
        common::messageBox(reason, common::kIconWarning, kTitle);
        return;
    }
    // The file is written only after every check has passed; a failed write names the file and
    // leaves the dialog open.
    if (!saveSettings()) {
        common::messageBox("设置没有保存：不能写入文件\r\n" + iniPath_, common::kIconError, kTitle);
        return;
    }
    accept();
}

// Writes all entries in one call, disabled boxes included. Keys missing from the file end up in
// their section in this vector's order, and missing sections in the order their first key appears
// here.
bool SettingsDialog::saveSettings() {
    auto text = [this](const char* section, const char* key) {
        return common::IniEntry{section, key,
                                fromQString(edits_.at(std::string(section) + "/" + key)->text())};
    };
    auto flag = [](const char* section, const char* key, bool on) {
        // Flags are always written as yes or no, so a missing jdgd, shown checked, is saved as
        // "yes".
        return common::IniEntry{section, key, on ? "yes" : "no"};
    };
    const std::vector<common::IniEntry> entries = {
        text("pkcs", "ldj"),
        text("pkcs", "cs"),
        text("pkcs", "jqcd"),
        text("pkcs", "wdj"),
        text("pkcs", "zsj"),
        text("pkcs", "yxxz"),
        text("pkcs", "blrcl"),
        text("tlcs", "sgjl"),
        text("tlcs", "skjl"),
        text("tlcs", "gblrcl"),
        text("tlcs", "blrcl"),
        {"pkcs", "ktjd", ktjd90_->isChecked() ? "90" : "45"},
        {"pkcs", "jq", jqNo_->isChecked() ? "no" : "yes"},
        flag("pkcs", "ghsz", casementGhsz_->isChecked()),
        flag("tlcs", "ghsz", slidingGhsz_->isChecked()),
        text("tlcs", "yxxz"),
        text("mlsz", "data"),
        text("mlsz", "bgml"),
        text("yhsz", "ylc"),
        text("yhsz", "jf"),
        flag("pkcs", "jdgd", casementJdgd_->isChecked()),
        text("pkcs", "jdgdz"),
        flag("tlcs", "jdgd", slidingJdgd_->isChecked()),
        text("tlcs", "jdgdz"),
        flag("yhsz", "sfdc", sfdc_->isChecked()),
        text("yhsz", "yhl"),
    };
    return common::iniWriteAll(iniPath_, entries);
}

// The browser starts at the typed text; only a non-empty chosen folder replaces it, so cancelling
// or an empty answer keeps what was typed.
void SettingsDialog::browseFolder(QLineEdit* edit, const char* title) {
    std::optional<std::string> chosen = common::dialogs().browseFolder(title, fromQString(edit->text()));
    if (chosen && !chosen->empty()) edit->setText(toQString(*chosen));
}

// The group title serves as the browser's title.
void SettingsDialog::browseDataFolder() { browseFolder(edits_.at("mlsz/data"), kDataFolderGroup); }

void SettingsDialog::browseReportFolder() { browseFolder(edits_.at("mlsz/bgml"), kReportFolderGroup); }

}  // namespace venlow
