// Part pictures and the help window: the picture of a part from TPMDB.edb, the popup that shows it
// at full size, and the help text.
#include "pelmor/part_picture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "common/record_db.h"
#include "parts_fixture.h"
#include "pelmor/editor_help_window.h"
#include "platform/bmp.h"

using pelmor::testing::gbk;

namespace pelmor {
namespace {

// Encodes a width-by-height image filled with one colour as BMP bytes, used both as a stored
// picture and for the size checks.
std::string bitmap(int width, int height, uint32_t colour) {
    platform::RgbImage image{width, height,
                             std::vector<uint32_t>(static_cast<size_t>(width * height), colour)};
    return platform::encodeBmp(image);
}

class PartPicture : public testing::ScratchRunDir {};

TEST_F(PartPicture, TheLastMatchingRecordWinsAndAPartWithoutPictureGivesNothing) {
    std::string path = mcdata("TPMDB.edb");
    std::string category = gbk(u8"平开窗系列");
    // The picture shipped for 窗框 in the series is found, and it starts with the BMP signature
    // "BM".
    std::optional<std::string> shipped = loadPartPicture(path, category, gbk(u8"窗框"));
    ASSERT_TRUE(shipped);
    EXPECT_EQ(shipped->substr(0, 2), "BM");

    common::RecordDatabase& db = common::recordDatabase();
    ASSERT_TRUE(db.openDatabase(path));
    std::string second = bitmap(30, 20, 0xFF0000);
    // A second record with the same series and part but a different picture is appended at the end
    // of the file.
    db.addRecord({common::FieldValue(category), common::FieldValue(gbk(u8"窗框")),
                  common::FieldValue::byteString(second)});
    ASSERT_TRUE(db.closeAllDatabases());
    // With two matching records, the one later in the file is returned.
    EXPECT_EQ(loadPartPicture(path, category, gbk(u8"窗框")), second);
    EXPECT_FALSE(loadPartPicture(path, category, gbk(u8"没有图片的部位")));
    // The lookup is by series, then part; the same strings in the other order match nothing.
    EXPECT_FALSE(loadPartPicture(path, gbk(u8"窗框"), category));  // keys are not swapped

    // The picture box keeps what it showed when the next part has no picture.
    PartPictureBox box;
    EXPECT_EQ(box.size(), QSize(112, 88));
    EXPECT_EQ(box.toolTip(), QString::fromUtf8(u8"双击显示大图片"));
    box.setPictureBytes(*shipped);
    // The caller only sets bytes when a picture was found, so the box keeps the earlier picture.
    if (auto next = loadPartPicture(path, category, gbk(u8"没有图片的部位"))) box.setPictureBytes(*next);
    EXPECT_EQ(box.pictureBytes(), *shipped);
    EXPECT_FALSE(box.pixmap().isNull());
    testing::grabWindow(box, "part_picture_box");
}

TEST(BitmapSize, HeadersOfWindowsBitmaps) {
    std::string core =
        "BM" + std::string(12, '\0') + std::string("\x0c\0\0\0\x2c\x01\x20\x00", 8) + std::string(8, '\0');
    std::string topDown = bitmap(7, 5, 0);
    topDown[22] = static_cast<char>(-5);
    for (int i = 23; i < 26; ++i) topDown[i] = static_cast<char>(0xFF);
    std::string v5 = bitmap(7, 5, 0);
    v5[14] = 124;
    // An encoded 48 by 36 bitmap reads back as 48 by 36, the hand-built header gives 300 by 32,
    // and the copy with bytes 22 to 25 overwritten still gives 7 by 5. The copy with byte 14 set
    // to 124 is refused, and so are a bare signature, another format and a 30-byte prefix.
    struct Case {
        std::string bytes;
        std::optional<QSize> size;
    } cases[] = {
        {bitmap(48, 36, 0), QSize(48, 36)},
        {core, QSize(300, 32)},
        {topDown, QSize(7, 5)},
        {v5, std::nullopt},
        {"BM", std::nullopt},
        {"GIF89a" + std::string(40, '\0'), std::nullopt},
        {bitmap(48, 36, 0).substr(0, 30), std::nullopt},
    };
    // The byte count is printed on failure to tell the cases apart.
    for (const Case& c : cases) EXPECT_EQ(bitmapSize(c.bytes), c.size) << c.bytes.size();
}

TEST(PartPictureWindowTest, OpensAtTheBitmapsSizeDragsAndClosesOnAClickOutside) {
    platform::testing::testApplication();
    // Bytes that are not a bitmap open no window.
    EXPECT_EQ(openPartPictureWindow("no picture", QPoint(0, 0)), nullptr);

    QWidget other;
    other.resize(300, 300);
    other.show();
    QPointer<PartPictureWindow> window = openPartPictureWindow(bitmap(160, 120, 0x3060C0), QPoint(400, 300));
    ASSERT_TRUE(window);
    // The window and its label take the bitmap's 160 by 120 size, with the label at the origin.
    EXPECT_EQ(window->size(), QSize(160, 120));
    EXPECT_EQ(window->pictureLabel()->size(), QSize(160, 120));
    EXPECT_EQ(window->pictureLabel()->pos(), QPoint(0, 0));
    // The window opens as the active popup.
    EXPECT_EQ(QApplication::activePopupWidget(), window.data());
    testing::grabWindow(*window, "part_picture_window");

    // A drag moves the window by the mouse's travel.
    QPoint start = window->pos();
    // Worked: a press at (10,10) and a move to (30,25) with the left button held give a travel of
    // (20,15), and the window moves by that much.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), window->mapToGlobal(QPointF(10, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 25), window->mapToGlobal(QPointF(30, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    EXPECT_EQ(window->pos(), start + QPoint(20, 15));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), window->mapToGlobal(QPointF(10, 10)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &release);
    // After the release, a move with no button held leaves the window where the drag put it.
    QMouseEvent after(QEvent::MouseMove, QPointF(50, 50), window->mapToGlobal(QPointF(50, 50)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &after);
    EXPECT_EQ(window->pos(), start + QPoint(20, 15));

    // A press outside the window closes it.
    QMouseEvent outside(QEvent::MouseButtonPress, QPointF(-50, -50), window->mapToGlobal(QPointF(-50, -50)),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A press at (-50,-50), outside the window, closes it.
    QApplication::sendEvent(window, &outside);
    // Posted deferred deletions are delivered so the closed window is destroyed and the QPointer
    // turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST(EditorHelpWindowTest, ShowsTheHelpTextAndClosesOnItsButton) {
    platform::testing::testApplication();
    // The help text is held as GBK bytes with CRLF line ends.
    EXPECT_EQ(
        std::string(kEditorHelpText),
        gbk(u8"1、删除材料说明：\r\n  如删除的主型材有依附关系，则同等的删除了与之相关联的依附型材。\r\n"
            u8" 删除依附型材不会对与之关联的主型材造成影响，只会解除主型材对它的关联。\r\n\r\n"
            u8"2、依附材料说明：\r\n  "
            u8"一个依附型材可以依附多个主型材,但不能依附自身,依附自身没有任何意义!\r\n\r\n"
            u8"3、解除依附说明：\r\n  解除所有关系,它将不会关联何任主型材!\r\n\r\n"
            u8" （再次依附和解除依附，只针对依附型材操作！）"));
    EditorHelpWindow help;
    EXPECT_EQ(help.windowTitle(), QString::fromUtf8(u8"帮助说明"));
    EXPECT_EQ(help.size(), QSize(471, 260));
    auto* label = help.findChild<QLabel*>("helpText");
    ASSERT_NE(label, nullptr);
    // The label shows the text with plain newlines in place of CRLF.
    EXPECT_TRUE(label->text().startsWith(QString::fromUtf8(u8"1、删除材料说明：\n  如删除的主型材")));
    help.show();
    testing::grabWindow(help, "editor_help_window");
    // The first push button found must read 确 定, and clicking it hides the window.
    QPushButton* ok = help.findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QString::fromUtf8(u8"确 定"));
    ok->click();
    EXPECT_FALSE(help.isVisible());
}

}  // namespace
}  // namespace pelmor
