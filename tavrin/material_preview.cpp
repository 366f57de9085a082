// DataFilePreview: three report-style lists of one MaterialDataFile, not modal.
#include "tavrin/material_preview.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <vector>

#include "common/texts.h"
#include "tavrin/design_data.h"
#include "platform/qt_text.h"

namespace tavrin {

std::string previewedPath;

namespace {

DataFilePreview* window = nullptr;

struct Column {
    const char* title;
    int width;
};

QTreeWidget* makeList(QWidget* parent, const char* groupTitle, QRect place, const std::vector<Column>& columns) {
    auto* group = new QGroupBox(platform::toQString(groupTitle), parent);
    group->setGeometry(place);
    auto* list = new QTreeWidget(group);
    list->setGeometry(8, 20, place.width() - 16, place.height() - 28);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const Column& c : columns) titles << platform::toQString(c.title);
    list->setHeaderLabels(titles);
    for (size_t i = 0; i < columns.size(); ++i) list->setColumnWidth(static_cast<int>(i), columns[i].width);
    list->header()->setStretchLastSection(false);
    return list;
}

}  // namespace

DataFilePreview::DataFilePreview() {
    setWindowTitle(platform::toQString("当前列表材料预览  -  "));
    setFixedSize(1008, 533);
    profiles_ = makeList(this, "型材列表", QRect(8, 8, 488, 488),
                         {{"序号", 40}, {"材料名称", 80}, {"材料代号", 80}, {"材料长度", 70}, {"数  量", 50},
                          {"切割方式", 70}, {"表面处理", 80}});
    accessories_ = makeList(this, "配件列表", QRect(504, 8, 488, 264),
                            {{"序号", 50}, {"名称", 80}, {"规格", 80}, {"技术要求", 80}, {"数量", 50}, {"单位", 50},
                             {"备注", 80}});
    glass_ = makeList(this, "玻璃列表", QRect(504, 280, 488, 216),
                      {{"序号", 40}, {"玻璃名称", 140}, {"玻璃宽度(mm)", 85}, {"玻璃高度(mm)", 85}, {"数量(块)", 60},
                       {"玻璃种类", 60}});
}

void openMaterialPreview(const std::string& path) {
    previewedPath = path;
    if (!window) window = new DataFilePreview;
    showMaterialPreview();
    window->show();
    window->raise();
}

void showMaterialPreview() {
    if (!window) return;
    QTreeWidget* lists[] = {window->profileList(), window->accessoryList(), window->glassList()};
    for (QTreeWidget* list : lists) list->clear();
    window->setWindowTitle(platform::toQString("当前列表材料预览  -  "));
    LoadedDesign design;
    ReadResult result = readDesignFile(previewedPath, design);
    if (result == ReadResult::Damaged) warnRefusedFiles({previewedPath});
    if (result != ReadResult::Loaded) return;
    auto addRow = [](QTreeWidget* list, const std::vector<std::string>& cells) {
        QStringList texts;
        texts << QString::number(list->topLevelItemCount() + 1);
        for (const std::string& cell : cells) texts << platform::toQString(cell);
        list->addTopLevelItem(new QTreeWidgetItem(texts));
    };
    for (const ProfileLine& p : design.profileLines)
        addRow(window->profileList(),
               {p.name, p.code, common::doubleToText(p.cutLength), common::intToText(p.quantity),
                angleText(p), p.surface});
    for (const GlassLine& g : design.glassLines)
        addRow(window->glassList(), {g.name, common::doubleToText(g.width), common::doubleToText(g.height),
                                     common::intToText(g.count), g.kind});
    for (const AccessoryLine& a : design.accessoryLines)
        addRow(window->accessoryList(), {a.name, a.standard, a.requirement,
                                         common::doubleToText(common::roundTo(a.quantity, 1)), a.unit, a.note});
    std::vector<std::string> parts = common::splitText(previewedPath, '/');
    std::string code = parts.empty() ? std::string() : parts.back();
    window->setWindowTitle(platform::toQString("当前列表材料预览  -  " + code));
}

DataFilePreview* materialPreviewWindow() { return window; }

}  // namespace tavrin
