// Test helpers for real windows: finding a menu item by its text, finding a shown window, and saving
// a window's picture.
#pragma once

#include <QAction>
#include <QApplication>
#include <QList>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fs.h"
#include "platform/qt_text.h"

namespace platform::testing {

// The item of that GBK text among the actions or, depth first, in their submenus; null when none.
inline QAction* findAction(const QList<QAction*>& actions, const char* gbkText) {
    const QString wanted = toQString(gbkText);
    for (QAction* a : actions) {
        if (a->text() == wanted) return a;
        if (a->menu() != nullptr)
            if (QAction* inner = findAction(a->menu()->actions(), gbkText)) return inner;
    }
    return nullptr;
}

// The shown top-level window of class W; nullptr when none is shown.
template <class W>
W* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<W*>(w); window != nullptr && window->isVisible()) return window;
    return nullptr;
}

// Saves the window's picture as <name>.png into $LUMVEX_SHOT_DIR; without it the picture is still
// made (and saved to a temporary file that is removed), so every grab is exercised.
inline bool saveShot(QWidget& window, const char* name) {
    const char* dir = std::getenv("LUMVEX_SHOT_DIR");
    const std::string path =
        dir != nullptr ? std::string(dir) + "/" + name + ".png" : common::fs::temporaryFileName(".png");
    const bool saved = window.grab().save(QString::fromLocal8Bit(path.c_str()));
    if (dir == nullptr) common::fs::deleteFile(path);
    return saved;
}

// Every modal box the program or a library raises is answered (closed) and its text kept, so nothing
// waits for a user; it answers from its making until stop() or its end. With `shotName` the first
// box's picture is saved too (saveShot).
struct BoxAnswerer {
    explicit BoxAnswerer(const char* shotName = nullptr) {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this, shotName] {
            if (QWidget* box = QApplication::activeModalWidget(); box && box->inherits("QMessageBox")) {
                if (shotName != nullptr && texts.empty()) saveShot(*box, shotName);
                texts.push_back(fromQString(static_cast<QMessageBox*>(box)->text()));
                box->close();
            }
        });
        timer.start();
    }
    void stop() { timer.stop(); }
    QTimer timer;
    std::vector<std::string> texts;
};

}  // namespace platform::testing
