// The spreadsheet and word-processor layer: a private headless office instance and its documents.
//
// An Office starts its own soffice (own process group, pipe and profile), and quit() or the
// destructor ends it and removes the profile; the soffice never outlives this process, even when
// the process is killed. The commands of a program share one Office for the whole run
// (sharedOffice()): a start costs seconds, a command that finds it running costs nothing. The layer
// is one shared object of the run directory (liblumvex_office.so), loaded by the program and by the
// libraries that use the office, so they all reach the same Office.
// Every failure throws OfficeError whose message is a GBK text the caller can show; no operation
// returns as if it had succeeded when it did not. All texts and paths are GBK. Workbooks, worksheets and
// documents must not outlive the Office they came from.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/office_lock.h"
#include "platform/office/office_process.h"

namespace platform::office {

// The message says what failed in the layer's words (never the office's own internal text); the
// cause tells a caller which words to give the user.
class LUMVEX_OFFICE_API OfficeError : public std::runtime_error {
  public:
    enum class Cause {
        Other,
        OfficeLost,      // the office went away (ended, crashed, its connection broken)
        NotSpreadsheet,  // a file opened as a workbook is no spreadsheet (a text document)
        OtherFormat,     // a workbook the office opened by another import filter than the one required
    };
    explicit OfficeError(const std::string& what, Cause cause = Cause::Other, std::string lostCause = {},
                         bool givenUp = false)
        : std::runtime_error(what), cause_(cause), lostCause_(std::move(lostCause)), givenUp_(givenUp) {}
    Cause cause() const { return cause_; }
    // For an office we ended because it stopped answering, or that the user gave up: why, in words
    // ("办公软件停止了响应，已被结束；…", givenUpText); empty otherwise.
    const std::string& lostCause() const { return lostCause_; }
    // The user gave the office up from the progress window (it had not answered for a while): its
    // command ends here, and no office is started again for it.
    bool givenUp() const { return givenUp_; }

  private:
    Cause cause_;
    std::string lostCause_;
    bool givenUp_;
};

// What a start says when the user closed the program before or while it waited (no office is started
// after the close).
inline constexpr const char* kStartEndedByClose = "办公软件启动失败：程序正在关闭";
// What a call says when the user closed the program while it waited.
inline constexpr const char* kCallEndedByClose = "程序正在关闭，办公软件已被结束";

// The import filter of an Excel 97 workbook (.xls), the format of the report templates.
inline constexpr const char* kExcel97Filter = "MS Excel 97";

// Tests only: the moments of a document's life at which a test may act (end the office, fill the
// disk) just before the office is asked; see setDocumentStepHook.
enum class DocumentStep { Open, Save, Close };
using DocumentStepHook = std::function<void(DocumentStep step, const std::string& path)>;
// Called with the step and the document's file before each open, save and close of a workbook or
// document; an empty hook (the default) does nothing.
LUMVEX_OFFICE_API void setDocumentStepHook(DocumentStepHook hook);

class Workbook;
class Worksheet;
class Document;
class Office;

LUMVEX_OFFICE_API Office& sharedOffice();

class LUMVEX_OFFICE_API Office {
  public:
    Office();
    ~Office();
    Office(const Office&) = delete;
    Office& operator=(const Office&) = delete;

    // Called with a note for the user while a start waits for other programs (kWaitingNote of
    // OfficeStartTurn), and with an empty text once that wait is over.
    using StartNotice = std::function<void(const std::string& note)>;

    // Starts the private instance and connects to it. Offices of one user start in the order they
    // came: a start waits a few seconds at most for those before it (none for a stopped program),
    // saying so through `notice`. The start is judged by the office's progress, not by a clock: it
    // goes on while the office lives, is not stopped and keeps working, and fails, saying which,
    // when it died or made no progress for a while (StartProgress). The program's windows are
    // painted and answer the window manager meanwhile, as they do between the office's calls and
    // while it ends; the user's input waits for the end of the command. Throws OfficeError.
    void start(const StartNotice& notice = {});
    // Starts the instance when it is not running, or starts it anew when it was lost (the process
    // gone, or at the first look no longer answering: died, stopped or stalled meanwhile); an office
    // lost so is replaced, not counted as lost (lostOfficeCount). An office that the user gives up at
    // that look is not replaced: the command ends, saying so (OfficeError::givenUp). Throws
    // OfficeError.
    void ensureRunning(const StartNotice& notice = {});
    bool running() const;
    // Ends the instance (documents still open are closed unsaved), its process group and its
    // profile. Never throws; a second call does nothing.
    void quit();
    // How many documents (workbooks, text documents) the instance holds open; 0 when it is not
    // running.
    int openDocumentCount();
    // Seconds the last start() took from its turn until the instance answered.
    double startSeconds() const;

    // Opens a workbook file (GBK path). A file that is no spreadsheet throws with
    // Cause::NotSpreadsheet. With a filter name (e.g. kExcel97Filter) the office must have opened
    // it by that import filter: a damaged .xls it opened by its text import instead is closed and
    // throws with Cause::OtherFormat (saved back it would become a text file).
    Workbook openWorkbook(const std::string& path, const std::string& requiredFilter = "");
    // A new empty word-processor document.
    Document newDocument();
    // Loads a file and stores a copy in another format by its filter name, e.g. "MS Excel 97"
    // or "Text - txt - csv (StarCalc)" with its options. Used by the build and by tests.
    void convertFile(const std::string& from, const std::string& to, const std::string& filter,
                     const std::string& filterOptions = "");

    struct Impl;

  private:
    friend Office& sharedOffice();
    std::shared_ptr<Impl> impl_;
};

// The worksheet of a workbook. Addresses are a cell ("F8") or a block ("A3:G3").
class LUMVEX_OFFICE_API Worksheet {
  public:
    std::string name() const;
    // Renames the sheet; false when the name is refused (the old name then stays).
    bool rename(const std::string& newName);
    // Makes this the sheet shown when the workbook is opened.
    void activate();

    // A plain decimal number becomes a number; every other text stays a literal text.
    void setValue(const std::string& address, const std::string& text);
    // A live formula such as "=SUM(E3:E5)".
    void setFormula(const std::string& address, const std::string& formula);
    // Row height of the address's first row, in points.
    float rowHeight(const std::string& address);
    void setRowHeight(const std::string& address, float points);
    // Inserts a blank block at the address; the cells below move down by its height.
    void insertCells(const std::string& address);
    // Writes a block of cells in one call: rows[i][j] goes to the cell i rows below and j columns
    // right of topLeft, each by the rule of setValue. Every row must have the same length.
    void setValues(const std::string& topLeft, const std::vector<std::vector<std::string>>& rows);
    // Joins the block into one cell.
    void mergeCells(const std::string& address);
    // Embeds a picture file, placed and sized in points.
    void insertPicture(const std::string& path, double left, double top, double width, double height);
    // Embeds a picture given as the bytes of its file (BMP, JPEG, ...), placed and sized in points.
    // The bytes go to the office as they are: no file is written for them, so nothing is left behind
    // when the program is killed.
    void insertPictureData(const std::string& bytes, double left, double top, double width, double height);

    struct Impl;
    explicit Worksheet(std::shared_ptr<Impl> impl);

  private:
    std::shared_ptr<Impl> impl_;
};

class LUMVEX_OFFICE_API Workbook {
  public:
    void activate();
    int sheetCount();
    // The worksheet at a 1-based position in tab order.
    Worksheet sheet(int position);
    // Appends a copy of the first worksheet after the last one.
    void copyFirstSheetToEnd();
    // Removes the worksheet at a 1-based position without a question.
    void deleteSheet(int position);
    // The office never asks questions here; kept so callers read as they are written.
    void setDisplayAlerts(bool on);
    // Saves into the file the workbook was opened from, in that file's format.
    void save();
    // Closes without saving; a second call does nothing.
    void close();
    // Saves, closes and opens the file in the desktop's office application; the private instance
    // stays for the next command. Throws OfficeError when the save fails or no application opens
    // the file.
    void showToUser();

    struct Impl;
    explicit Workbook(std::shared_ptr<Impl> impl);

  private:
    std::shared_ptr<Impl> impl_;
};

enum class Alignment { Left, Centre, Right, Justified };

// One piece of a page header or footer: a text or a page field.
struct PagePiece {
    enum Kind { Text, PageNumber, PageCount } kind = Text;
    std::string text;
};

class LUMVEX_OFFICE_API Document {
  public:
    // Appends text at the end; a CR (or CR LF, or LF) starts a new paragraph.
    void appendText(const std::string& text);
    // The next appended text starts on a new page.
    void pageBreak();
    // Takes back a page break that no text followed.
    void removeTrailingPageBreak();
    void setHeader(const std::vector<PagePiece>& pieces, Alignment alignment, float fontSize);
    // The face of the body text (the default paragraph style), for Western and Asian characters.
    void setTextFont(const std::string& face);
    void setFooter(const std::vector<PagePiece>& pieces, Alignment alignment, float fontSize);
    // Saves as a Word 97 document (GBK path).
    void saveAsWord97(const std::string& path);
    void close();
    // Closes the document and opens the file it was last saved as in the desktop's word processor;
    // the office keeps running. Throws OfficeError when it was never saved or nothing opens the file.
    void showToUser();

    struct Impl;
    explicit Document(std::shared_ptr<Impl> impl);

  private:
    std::shared_ptr<Impl> impl_;
};

// The one Office of this process: made at the first call (not started: callers call
// ensureRunning()), kept for the whole run and ended when the process exits.
LUMVEX_OFFICE_API Office& sharedOffice();

// Opens a file or folder (OS path, UTF-8) in the desktop's application for it; true when that
// worked. The default hands it to xdg-open and judges by xdg-open's exit code; tests replace it.
using DesktopOpener = std::function<bool(const std::string& osPath)>;
LUMVEX_OFFICE_API void setDesktopOpener(DesktopOpener opener);
// What the caller of a hand-over says when one counted as shown turns out not shown after all: an
// xdg-open still running at the end of its wait (a desktop that runs the application in its
// foreground) that ends later finding no application, or in another failure soon after. Called
// once, on the thread of the hand-over from its event loop; never for an opener tests put in place.
using NotShownAfterAll = std::function<void()>;
// What came of a hand-over: the desktop took it, could not show it, or it was not made at all because
// the user had closed the program (nothing is handed to the desktop after the close).
enum class HandOver { Shown, NotShown, NotHandedForTheClose };
// What a caller says of a file or folder it saved but did not hand over for the user's close.
inline constexpr const char* kNotHandedForTheClose = "程序正在关闭,没有交给桌面打开,请自行打开。";
// The one way the program and its libraries show a file or folder on the desktop (workbooks and
// documents left open for the user, report folders, drawings): the opener in place. A caller that
// says NotShown passes the same words as `notShownAfterAll`.
LUMVEX_OFFICE_API HandOver handToDesktop(const std::string& osPath, NotShownAfterAll notShownAfterAll = {});
// handToDesktop, true when the desktop took it.
LUMVEX_OFFICE_API bool openOnDesktop(const std::string& osPath, NotShownAfterAll notShownAfterAll = {});
// How many files and folders openOnDesktop has handed to the desktop successfully in this process:
// a command compares it before and after a library call to know whether its result was shown. A
// hand-over that turns out not shown after all stays counted (whenNotShownAfterAll tells).
LUMVEX_OFFICE_API int shownOnDesktopCount();
// Runs `undo` if the hand-over that brought shownOnDesktopCount() to `number` turns out not shown
// after all, before its caller's words are said; at once when it already has, never when it was
// shown. A command that made way for what a library showed (the main window minimised) comes back so.
LUMVEX_OFFICE_API void whenNotShownAfterAll(int number, std::function<void()> undo);
// How many starts of the office have failed in this process: a command of several reports compares
// it before and after a library call, and after a failed start (said once, by that report) it ends
// instead of starting the office again for the next report.
LUMVEX_OFFICE_API int failedStartCount();
// How many times a call found the office gone in this process (ended because it stopped answering,
// given up by the user, or lost by itself; not a kept office that a command's first look found lost
// and replaced): a command of several reports compares it before and after a library call, and
// after a lost office (said once, by that report) it ends instead of starting the office again for
// the next report.
LUMVEX_OFFICE_API int lostOfficeCount();
// What a command of several reports (the one-click) leaves undone when it ends at a failed start or
// a lost office: the reports of the command that are not written (GBK paths), and what becomes of
// the command's folder, in the command's words.
struct CommandLeftUndone {
    std::vector<std::string> reports;
    std::string folder;
};
// Held by such a command around the library call that writes its first report: a failed start or a
// lost office there ends the command, and the report that met it says so once, in its one box, with
// what that leaves undone (leftUndoneByOfficeFailure): the cause and the consequence together.
class LUMVEX_OFFICE_API OfficeFailureEndsCommand {
  public:
    explicit OfficeFailureEndsCommand(CommandLeftUndone undone);
    ~OfficeFailureEndsCommand();
    OfficeFailureEndsCommand(const OfficeFailureEndsCommand&) = delete;
    OfficeFailureEndsCommand& operator=(const OfficeFailureEndsCommand&) = delete;
};
// For a report that failed: what the command around it leaves undone when a start of the office
// failed or the office was lost since the command's OfficeFailureEndsCommand was made; nothing
// otherwise (no such command, or the report failed for another cause).
LUMVEX_OFFICE_API std::optional<CommandLeftUndone> leftUndoneByOfficeFailure();
// Opens a saved workbook file (GBK path) in the desktop's office application, as
// Workbook::showToUser does after its save; for a workbook that was saved under another name and
// then moved into place. Throws OfficeError when no application opens it (when that turns out only
// later, `notShownAfterAll` is given the same error), or, saying kNotHandedForTheClose, when it was
// not handed over because the user had closed the program.
LUMVEX_OFFICE_API void showWorkbookFile(const std::string& path,
                                        std::function<void(const OfficeError&)> notShownAfterAll = {});

// Whether a text would be written as a number by Worksheet::setValue.
LUMVEX_OFFICE_API bool isPlainNumber(const std::string& text, double* value = nullptr);
// Whether a sheet name keeps the spreadsheet's rules (1 to 31 characters, none of : \ / ? * [ ]).
LUMVEX_OFFICE_API bool isValidSheetName(const std::string& name);

// Whether the office went away during the call that failed `error` (it says so, or the process's one
// office is no longer running).
inline bool officeLost(const OfficeError& error) {
    return error.cause() == OfficeError::Cause::OfficeLost || !sharedOffice().running();
}

// Why the office went away during the call that failed `error`, in words for the user: the office
// ended because it stopped answering or the user gave it up (OfficeError::lostCause), or else
// "办公软件意外退出".
inline std::string lostOfficeCause(const OfficeError& error) {
    return error.lostCause().empty() ? std::string("办公软件意外退出") : error.lostCause();
}

// Why the office could not open `copyPath`, the copy of a report's template it was asked to open as a
// workbook, in words: the office gone (lostOfficeCause), no room where the copy is ("磁盘已满", ...),
// or the template's own fault (no spreadsheet, a damaged one the office would take by another
// import, one it cannot open at all). The caller names the report or the template by the fault.
// Inline: the room is probed by the caller's own file service.
struct OpenFailure {
    std::string cause;
    bool templateAtFault = false;
};
inline OpenFailure templateOpenFailure(const OfficeError& error, const std::string& copyPath) {
    if (officeLost(error)) return {lostOfficeCause(error), false};
    switch (error.cause()) {
        case OfficeError::Cause::NotSpreadsheet:
            return {"报表模板不是电子表格文件", true};
        case OfficeError::Cause::OtherFormat:
            return {"报表模板已损坏(办公软件不能把它作为Excel工作簿打开)", true};
        default:
            break;
    }
    // The office could not open the copy at all: the folder it is in took too little of it, or the
    // template is damaged beyond what the office reads.
    if (std::string room = common::officeRoomFailureCause(copyPath); !room.empty()) return {room, false};
    return {"报表模板已损坏(办公软件打不开它)", true};
}

}  // namespace platform::office
