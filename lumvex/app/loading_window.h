// LoadingWindow: the splash picture with a progress bar while the loader thread reads the head of
// every design file of the loaded categories and hands each row to the user-interface thread.
#pragma once

#include <QDialog>
#include <QImage>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;

namespace lumvex {

class QtDesignList;

// What the loader reads of one category.
struct CategoryFolder {
    std::string folder;  // ends with "/"
    QtDesignList* view = nullptr;
};

// The window has no way to be closed by the user: it ignores Escape and close requests while the
// loader runs and closes itself after the last row. Destroying it earlier (the program ends while it
// loads) stops the loader, which never waits on the user-interface thread once told to stop.
class LoadingWindow : public QDialog {
    Q_OBJECT
  public:
    // Starts the loader at once; the window closes itself when every file was read.
    LoadingWindow(std::vector<CategoryFolder> categories, int32_t fileCount, QWidget* parent = nullptr);
    ~LoadingWindow() override;

    QProgressBar& progress() { return *progress_; }
    QLabel& label() { return *label_; }
    // Escape and the close box: nothing while the loader runs.
    void reject() override;
    // The paths of the files of the categories that gave no row (no readable DesignFile head), in
    // the order read; complete once the window has closed by itself.
    std::vector<std::string> unlistedFiles();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void loadDesignHeaders();
    // On the loader thread: waits until fewer than kRowsInFlight rows are queued; false once the
    // window is being destroyed.
    bool waitForRoom();
    // On the user-interface thread: one row, and the progress after file `number`.
    void addRow(int index, const QImage& thumbnail, const QString& code, const QString& details, int number);
    void fileDone(int number);
    // On the user-interface thread, after the last file: the window closes.
    void finishLoading();

    std::vector<CategoryFolder> categories_;
    int32_t fileCount_ = 0;
    QProgressBar* progress_ = nullptr;
    QLabel* label_ = nullptr;
    // Rows on their way to the user-interface thread: the loader waits while this many are queued,
    // so the decoded thumbnails never pile up beyond what the lists hold.
    static constexpr int kRowsInFlight = 32;
    std::mutex mutex_;
    std::condition_variable roomForRows_;
    int rowsInFlight_ = 0;
    bool stopping_ = false;
    std::vector<std::string> unlisted_;
    bool loading_ = true;  // user-interface thread only
    std::thread loader_;
};

// The splash picture built into the program, decoded (a null image when it cannot be).
QImage splashPicture();
// "正在载入工程数据....." + whole percent of number of count; a count of 0 gives 100.
std::string loadingText(int32_t number, int32_t count);

}  // namespace lumvex
