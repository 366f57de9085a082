// How the editor's windows are shown modally. Tests replace the runner so that no window waits for
// a user who is not there.
#pragma once

#include <functional>

class QDialog;

namespace pelmor {

// Shows the dialog modally and returns when it has closed (by default QDialog::exec).
void runModal(QDialog* dialog);
// Replaces the runner; an empty function restores the default.
void setModalRunner(std::function<void(QDialog*)> runner);

}  // namespace pelmor
