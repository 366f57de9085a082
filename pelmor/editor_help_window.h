// The help window of the material editor: the rules of deleting, attaching and detaching materials.
#pragma once

#include <QDialog>

namespace pelmor {

// The help text (GBK), lines separated by CR LF.
inline constexpr const char* kEditorHelpText =
    "1、删除材料说明：\r\n  如删除的主型材有依附关系，则同等的删除了与之相关联的依附型材。\r\n "
    "删除依附型材不会对与之关联的主型材造成影响，只会解除主型材对它的关联。\r\n\r\n2、依附材料说明：\r\n  "
    "一个依附型材可以依附多个主型材,但不能依附自身,依附自身没有任何意义!\r\n\r\n3、解除依附说明：\r\n  "
    "解除所有关系,它将不会关联何任主型材!\r\n\r\n （再次依附和解除依附，只针对依附型材操作！）";

// "帮助说明" (471 x 260): the help text and the button "确 定", which closes the window.
class EditorHelpWindow : public QDialog {
  public:
    explicit EditorHelpWindow(QWidget* owner = nullptr);
};

}  // namespace pelmor
