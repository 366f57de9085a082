// The user's give-up of an office that does not answer, from the progress window, without an office:
// a wait that offers it (as a start's or a call's does) says in the shown progress window how long it
// has waited once that is long enough, and the window's close through the window system (the
// desktop's close, Escape, Alt+F4) ends the wait; before that, and for any other window, the close is
// set aside as all of the user's input is while a command runs. The time before the words is
// shortened through the layer's seam; the whole minute is tried with a real office elsewhere.
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/office/window_events.h"
#include "platform/progress_shown.h"
#include "platform/qt_progress_window.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"

using namespace platform::office;
using platform::ProgressWindow;

namespace {

// The seconds before the progress window says the office does not answer, in these tests.
constexpr double kNoticeSeconds = 2;
// What ends a wait that was not given up: far beyond the notice.
constexpr double kGuardSeconds = 60;

void useShortNotice() {
    setenv("LUMVEX_OFFICE_UNANSWERED_SECONDS", "2", 1);
    platform::testing::testApplication();
}

double since(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The close from the desktop as the window system hands it to the window: a spontaneous close event.
void closeFromTheDesktop(QWidget& window) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::sendEvent(window.windowHandle(), &close);
}

struct Way {
    const char* name;
    std::function<void(QWidget&)> close;
};
const Way kWays[] = {
    {"the close from the desktop", closeFromTheDesktop},
    {"Escape", [](QWidget& w) { QTest::keyClick(w.windowHandle(), Qt::Key_Escape); }},
    {"Alt+F4", [](QWidget& w) { QTest::keyClick(w.windowHandle(), Qt::Key_F4, Qt::AltModifier); }},
};

// A wait that the user gives up, on something that never comes (but for the guard).
WaitEnd waitOnNothing(std::chrono::steady_clock::time_point begin) {
    return waitFor(
        Wait{.done = pollEvery([&] { return since(begin) > kGuardSeconds; }), .userGivesUp = true});
}

// Each way of closing: set aside before the words, the give-up once they are shown. The window stays
// (its command removes it) with its own text, and the words go with the wait.
TEST(GiveUpTest, TheProgressWindowsCloseGivesTheWaitUpOnceItSaysTheOfficeDoesNotAnswer) {
    useShortNotice();
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        ProgressWindow progress(true);
        progress.setRange(0, 10);
        progress.setStep("正在导出数据-", 10);
        progress.showPainted(letWindowsAnswer);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress, platform::testing::kWindowWaitMs));
        ASSERT_FALSE(progress.unansweredNotice()->isVisible());

        const auto begin = std::chrono::steady_clock::now();
        bool earlyClosed = false, visibleAfterEarly = false;
        std::string notice, label;
        double noticeAt = -1, closedAt = -1;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            const double now = since(begin);
            if (!earlyClosed && now > 0.3) {
                way.close(progress);  // before the words: set aside
                earlyClosed = true;
                return;
            }
            if (earlyClosed && !progress.unansweredNotice()->isVisible())
                visibleAfterEarly = progress.isVisible();
            if (closedAt < 0 && progress.unansweredNotice()->isVisible()) {
                noticeAt = now;
                notice = platform::fromQString(progress.unansweredNotice()->text());
                label = platform::fromQString(progress.label()->text());
                platform::testing::saveShot(progress, "progress_office_unanswered");
                closedAt = since(begin);
                way.close(progress);
            }
        });
        look.start();
        const WaitEnd end = waitOnNothing(begin);
        const double ended = since(begin);
        look.stop();

        EXPECT_EQ(end, WaitEnd::GivenUp) << "the wait went on after the progress window's close";
        // The words after it say how long the office had not answered.
        EXPECT_GE(givenUpSeconds(), static_cast<int>(kNoticeSeconds));
        EXPECT_LE(givenUpSeconds(), static_cast<int>(ended) + 1);
        EXPECT_TRUE(earlyClosed);
        EXPECT_TRUE(visibleAfterEarly) << "the close before the words was taken";
        ASSERT_GE(noticeAt, 0) << "the progress window never said that the office does not answer";
        EXPECT_GE(noticeAt, kNoticeSeconds - 0.1) << "said before the wait was long enough";
        EXPECT_EQ(notice, ProgressWindow::unansweredText(static_cast<int>(kNoticeSeconds)));
        EXPECT_NE(notice.find("秒没有响应"), std::string::npos) << notice;
        EXPECT_NE(notice.find("关闭此窗口"), std::string::npos) << notice;
        EXPECT_EQ(label, "正在导出数据-100%") << "the window's own text went";
        EXPECT_LT(ended - closedAt, 5) << "the wait went on for seconds after the close";
        // The window is its command's to remove; the words went with the wait.
        EXPECT_TRUE(progress.isVisible());
        QTest::qWait(50);
        EXPECT_FALSE(progress.unansweredNotice()->isVisible());
        EXPECT_FALSE(progress.property(platform::kOfficeUnansweredProperty).isValid());
    }
}

// Only the progress window's close gives up, and only a wait that offers it: another window's
// Escape or close is set aside, and a wait with a bound of its own (as the desktop hand-over's, or
// an office's end) says nothing and ends at its bound.
TEST(GiveUpTest, OtherWindowsAndWaitsThatOfferNoGiveUpAreLeftAsTheyWere) {
    useShortNotice();
    ProgressWindow progress;
    progress.showPainted(letWindowsAnswer);
    QWidget other;
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, platform::testing::kWindowWaitMs));

    // Offered: the other window's Escape and close go nowhere, the progress window's Escape ends it.
    {
        const auto begin = std::chrono::steady_clock::now();
        bool othersTried = false;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!progress.unansweredNotice()->isVisible()) return;
            if (!othersTried) {
                QTest::keyClick(other.windowHandle(), Qt::Key_Escape);
                closeFromTheDesktop(other);
                othersTried = true;
            } else if (since(begin) > kNoticeSeconds + 1) {
                QTest::keyClick(progress.windowHandle(), Qt::Key_Escape);
            }
        });
        look.start();
        const WaitEnd end = waitOnNothing(begin);
        look.stop();
        EXPECT_TRUE(othersTried);
        EXPECT_EQ(end, WaitEnd::GivenUp);
        EXPECT_GT(since(begin), kNoticeSeconds + 1) << "another window's input gave the office up";
        EXPECT_TRUE(other.isVisible()) << "another window's close was taken within the wait";
    }
    // Not offered: a bound ends it, and nothing is said.
    {
        bool said = false;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            said = said || progress.unansweredNotice()->isVisible();
            if (progress.isVisible()) QTest::keyClick(progress.windowHandle(), Qt::Key_Escape);
        });
        look.start();
        const WaitEnd end =
            waitFor(Wait{.done = pollEvery([] { return false; }), .boundSeconds = kNoticeSeconds + 1.5});
        look.stop();
        EXPECT_EQ(end, WaitEnd::Bound);
        EXPECT_FALSE(said) << "a wait that offers no give-up said the office does not answer";
    }
}

// A wait within an offering wait (a call of the office's start, within the start's own wait) counts
// from the outer one's beginning: short calls one after another still reach the words, and the close
// ends them all.
TEST(GiveUpTest, WaitsWithinAWaitCountFromItsBeginning) {
    useShortNotice();
    ProgressWindow progress;
    progress.showPainted(letWindowsAnswer);
    const auto begin = std::chrono::steady_clock::now();
    int inner = 0;
    WaitEnd innerEnd = WaitEnd::Done;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (progress.unansweredNotice()->isVisible()) closeFromTheDesktop(progress);
    });
    look.start();
    const WaitEnd end =
        waitFor(Wait{.done = pollEvery([&] {
                         // Each inner wait is done after a few tenths of a second.
                         const auto call = std::chrono::steady_clock::now();
                         ++inner;
                         innerEnd = waitFor(
                             Wait{.done = pollEvery([&] { return since(call) > 0.3; }), .userGivesUp = true});
                         return innerEnd == WaitEnd::GivenUp || since(begin) > kGuardSeconds;
                     }),
                     .userGivesUp = true});
    look.stop();
    EXPECT_GT(inner, 3);
    EXPECT_TRUE(innerEnd == WaitEnd::GivenUp || end == WaitEnd::GivenUp)
        << "the short waits within never reached the words, or the close did not end them";
    EXPECT_LT(since(begin), kGuardSeconds);
}

}  // namespace
