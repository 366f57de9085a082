// The exports of libpelmor.so: QDCX shows the material editor modally; 新建材料接收数据 stores the
// values the next material window opens with.
#include "common/exports.h"

#include "common/fs.h"
#include "pelmor/material_editor.h"
#include "pelmor/material_store.h"
#include "platform/program_ending.h"
#include "platform/qt_app.h"
#include "platform/qt_dialogs.h"

extern "C" LUMVEX_EXPORT void QDCX() {
    // Called from the program's user-interface thread, whose QApplication exists; a caller
    // without one still gets a working window.
    platform::ensureApplication("pelmor");
    platform::installQtDialogs();
    pelmor::MaterialEditor editor(common::fs::runDirectory());
    // The user works in it: the main window's close waits for it to close.
    const platform::WindowInUse inUse;
    editor.exec();
}

extern "C" LUMVEX_EXPORT int32_t 新建材料接收数据(const char* name, const char* code, const char* part,
                                                  double sectionA, double sectionB, double weightPerMetre,
                                                  const char* surface, int32_t recordNumber, int32_t row) {
    auto text = [](const char* t) { return t ? std::string(t) : std::string(); };
    pelmor::MaterialToEdit values;
    values.name = text(name);
    values.code = text(code);
    values.part = text(part);
    values.sectionA = sectionA;
    values.sectionB = sectionB;
    values.weightPerMetre = weightPerMetre;
    values.surface = text(surface);
    values.recordNumber = recordNumber;
    values.listRow = row;
    return pelmor::storeMaterialToEdit(values);
}
