// The three lists of a material preview window.
#include "platform/qt_material_lists.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QTreeWidget>

#include "platform/qt_text.h"

namespace platform {

namespace {

// A list column: its title is a GBK text turned into a QString by toQString, and its width is
// handed straight to setColumnWidth.
struct Column {
    const char* title;
    int width;
};

// The group box is placed at `place` in the parent, and the list inside it is inset 8 px at the
// sides, 20 at the top and 8 at the bottom. For example, a 488 x 488 place gives a 472 x 460 list
// at (8, 20). Both widgets belong to `parent` through Qt's parent chain.
QTreeWidget* makeList(QWidget* parent, const char* groupTitle, QRect place,
                      const std::vector<Column>& columns) {
    auto* group = new QGroupBox(toQString(groupTitle), parent);
    group->setGeometry(place);
    auto* list = new QTreeWidget(group);
    list->setGeometry(8, 20, place.width() - 16, place.height() - 28);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const Column& c : columns) titles << toQString(c.title);
    list->setHeaderLabels(titles);
    for (size_t i = 0; i < columns.size(); ++i) list->setColumnWidth(static_cast<int>(i), columns[i].width);
    // Without this the last column would stretch to fill the leftover width, instead of keeping
    // the width given for it.
    list->header()->setStretchLastSection(false);
    return list;
}

}  // namespace

MaterialLists makeMaterialLists(QWidget* window) {
    window->setFixedSize(1008, 533);
    MaterialLists lists;
    lists.profiles = makeList(window, "型材列表", QRect(8, 8, 488, 488),
                              {{"序号", 40},
                               {"材料名称", 80},
                               {"材料代号", 80},
                               {"材料长度", 70},
                               {"数  量", 50},
                               {"切割方式", 70},
                               {"表面处理", 80}});
    // The accessories list is 264 high at the top right; the glass list starts at 280 (8 + 264 +
    // 8) under it.
    lists.accessories = makeList(window, "配件列表", QRect(504, 8, 488, 264),
                                 {{"序号", 50},
                                  {"名称", 80},
                                  {"规格", 80},
                                  {"技术要求", 80},
                                  {"数量", 50},
                                  {"单位", 50},
                                  {"备注", 80}});
    lists.glass = makeList(window, "玻璃列表", QRect(504, 280, 488, 216),
                           {{"序号", 40},
                            {"玻璃名称", 140},
                            {"玻璃宽度(mm)", 85},
                            {"玻璃高度(mm)", 85},
                            {"数量(块)", 60},
                            {"玻璃种类", 60}});
    return lists;
}

void addNumberedRow(QTreeWidget* list, const std::vector<std::string>& cells) {
    QStringList texts;
    // Column 0 holds the running number and `cells` fill from column 1 on, so the first row gets 1
    // and `cells` needs one text fewer than the list has columns.
    texts << QString::number(list->topLevelItemCount() + 1);
    for (const std::string& cell : cells) texts << toQString(cell);
    list->addTopLevelItem(new QTreeWidgetItem(texts));
}

}  // namespace platform
