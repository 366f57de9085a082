// How the editor's windows are shown modally. Tests replace the runner so that no window waits for
// a user who is not there.
#include "pelmor/modal.h"

#include <QDialog>

namespace pelmor {

namespace {
std::function<void(QDialog*)>& runner() {
    static std::function<void(QDialog*)> r;
    return r;
}
}  // namespace

void runModal(QDialog* dialog) {
    if (runner()) {
        runner()(dialog);
        return;
    }
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->exec();
}

void setModalRunner(std::function<void(QDialog*)> r) { runner() = std::move(r); }

}  // namespace pelmor
