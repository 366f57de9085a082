// The windows while a command waits: words kept for later come only from the windows' own event
// loop, whatever the command counts; and a box opened within a wait takes the user's input as the
// window system sends it (first to the box's window, then to its widgets), while the other windows'
// input stays set aside. No office: the waits are plain ones.
#include "platform/office/window_events.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/program_ending.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"

namespace {

using platform::office::letWindowsAnswer;

// A command that forgets to count as running: it lets the windows answer for about `ms`.
void uncountedCommand(int ms) {
    QElapsedTimer running;
    running.start();
    while (!running.hasExpired(ms)) {
        letWindowsAnswer();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(WindowEvents, WordsKeptForLaterComeOnlyFromTheWindowsOwnLoop) {
    platform::testing::testApplication();
    bool said = false, saidAsCommand = false;
    platform::office::sayWhenNoCommandRuns([&] {
        said = true;
        saidAsCommand = platform::commandRunning();
    });
    // Within a command that does not count, between its calls: not said.
    uncountedCommand(800);
    EXPECT_FALSE(said) << "said while the windows answered within a command";
    // Within a wait: not said.
    QElapsedTimer waiting;
    waiting.start();
    platform::office::waitFor({.done = platform::office::pollEvery([&] { return waiting.hasExpired(500); })});
    EXPECT_FALSE(said) << "said within a wait";
    // Within a box's own loop below the windows' loop: not said; said in that loop once the box is
    // answered.
    bool saidUnderTheBox = false, boxAnswered = false;
    QEventLoop windowsLoop;
    QTimer::singleShot(0, [&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("box"), QStringLiteral("box"),
                        QMessageBox::Ok);
        QTimer::singleShot(600, &box, [&] {
            saidUnderTheBox = said;
            box.done(QMessageBox::Ok);
        });
        box.exec();
        boxAnswered = true;
    });
    QTimer::singleShot(20000, &windowsLoop, [&] { windowsLoop.exit(1); });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (boxAnswered && said) windowsLoop.exit(0);
    });
    watch.start(20);
    EXPECT_EQ(windowsLoop.exec(), 0) << "the words were not said from the windows' loop within 20 s";
    EXPECT_TRUE(boxAnswered);
    EXPECT_FALSE(saidUnderTheBox) << "said from within a box's own loop";
    EXPECT_TRUE(said);
    // While they are said a command runs: the main window's close is taken then.
    EXPECT_TRUE(saidAsCommand);
    EXPECT_FALSE(platform::commandRunning());
}

// A window of the program under the wait, with a button that counts its clicks.
struct Underneath {
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("button"), &window);
    int clicks = 0;
    Underneath() {
        window.resize(300, 200);
        button->setGeometry(20, 20, 120, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
    }
    // A click on the button, sent through the window system to the window.
    void click() {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    }
};

// How a box opened within a wait is answered: through the window system, as a user answers it.
enum class Answer { Click, Return };

// Opens a box from an event of a wait (as a late word or a library's box would), answers it through
// the window system while the wait goes on, and says what the box got: Ok, or Cancel when the input
// never reached it within 20 s (the box is then closed for the test to go on).
QMessageBox::StandardButton answerWithinAWait(Answer answer, Underneath& under, int* clicksWithin) {
    QMessageBox::StandardButton got = QMessageBox::NoButton;
    bool done = false;
    QTimer::singleShot(0, [&] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("question"), QStringLiteral("question"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        QTimer answering;
        QElapsedTimer shown;
        shown.start();
        QObject::connect(&answering, &QTimer::timeout, &box, [&] {
            if (box.windowHandle() == nullptr || !box.windowHandle()->isExposed()) return;
            if (shown.hasExpired(20000)) {
                box.done(QMessageBox::Cancel);
                return;
            }
            platform::testing::saveShot(box, "box_opened_within_a_wait");
            QWindow* window = box.windowHandle();
            if (answer == Answer::Click) {
                QAbstractButton* ok = box.button(QMessageBox::Ok);
                QTest::mouseClick(window, Qt::LeftButton, {}, ok->mapTo(&box, ok->rect().center()));
            } else {
                QTest::keyClick(window, Qt::Key_Return);
            }
        });
        answering.start(200);
        got = static_cast<QMessageBox::StandardButton>(box.exec());
        *clicksWithin = under.clicks;
        done = true;
    });
    platform::office::waitFor({.done = platform::office::pollEvery([&] { return done; })});
    return got;
}

TEST(WindowEvents, ABoxOpenedWithinAWaitTakesTheWindowSystemsInput) {
    platform::testing::testApplication();
    Underneath under;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&under.window, platform::testing::kWindowWaitMs));
    // The way the test sends input reaches the window at all.
    under.click();
    ASSERT_EQ(under.clicks, 1);

    // Within a wait, the click on the window underneath is set aside.
    bool clickedWithin = false;
    QTimer::singleShot(0, [&] {
        under.click();
        clickedWithin = under.clicks != 1;
    });
    int looked = 0;
    platform::office::waitFor({.done = platform::office::pollEvery([&] { return ++looked > 20; })});
    EXPECT_FALSE(clickedWithin) << "a click on another window went through within the wait";
    EXPECT_EQ(under.clicks, 1);

    const struct {
        Answer answer;
        const char* name;
    } cases[] = {{Answer::Click, "a click on OK"}, {Answer::Return, "Return"}};
    for (const auto& c : cases) {
        int clicksWithin = -1;
        EXPECT_EQ(answerWithinAWait(c.answer, under, &clicksWithin), QMessageBox::Ok)
            << c.name << " sent through the window system did not reach the box opened within the wait";
        EXPECT_EQ(clicksWithin, 1) << c.name;
    }
}

}  // namespace
