// Test fixture of Pelmor: scratch copies of the shipped databases and Yybw.ini, a dialogs stub that
// answers every box, modal windows shown without waiting, and readers of the files as stored.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/dialog_stub.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "pelmor/material_editor.h"
#include "pelmor/modal.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"

namespace pelmor::testing {

// One MDB.edb record as stored.
struct Material {
    std::string system, name, code, part;
    double sectionA = 0, sectionB = 0, weight = 0;
    std::string surface, category;
    int side = 0;
    std::string ids;
    bool follows = false;
    double customLength = 0;
    int multiplier = 0;
    int64_t id = 0;
    bool operator==(const Material&) const = default;
};
// A failed comparison names the material by its code and shows its links.
inline void PrintTo(const Material& m, std::ostream* out) {
    *out << "{" << m.code << " id " << m.id << " ids \"" << m.ids << "\" follows " << m.follows << " custom "
         << m.customLength << " x" << m.multiplier << "}";
}

inline std::vector<common::FieldValue> materialValues(const Material& m) {
    return {m.system,
            m.name,
            m.code,
            m.part,
            m.sectionA,
            m.sectionB,
            m.weight,
            m.surface,
            m.category,
            static_cast<int32_t>(m.side),
            m.ids,
            m.follows,
            m.customLength,
            static_cast<int32_t>(m.multiplier),
            m.id};
}

// Types GBK text into the widget as the user does: ASCII by key presses, anything else (Chinese,
// full-width forms) committed by the input method.
inline void typeText(QWidget* w, const std::string& gbk) {
    for (QChar c : platform::toQString(gbk)) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(w, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(w, &commit);
        }
    }
}

class PelmorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        char dir[] = "/tmp/lumvex-pelmor-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        std::string run = std::getenv("LUMVEX_RUN_DIR");
        std::filesystem::create_directory(folder + "/MCData");
        for (const char* name : {"MLData.edb", "MDB.edb", "BLMDB.edb", "PJMDB.edb", "TPMDB.edb"})
            std::filesystem::copy_file(run + "/MCData/" + name, folder + "/MCData/" + name);
        std::filesystem::copy_file(run + "/Yybw.ini", folder + "/Yybw.ini");
        // Modal windows are shown and left open, so a test drives them after the call returns.
        setModalRunner([](QDialog* dialog) { dialog->show(); });
    }
    void TearDown() override {
        setModalRunner({});
        // Windows a test left open and that have no owner (the owned ones go with their owner).
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->parentWidget()) delete w;
        std::filesystem::remove_all(folder);
    }

    std::string path(const std::string& name) const { return folder + "/MCData/" + name; }

    std::vector<Material> materials() const {
        std::vector<Material> out;
        common::RecordDatabase db;
        if (!db.openDatabase(path("MDB.edb"))) return out;
        namespace m = common::material;
        for (int32_t n = 1; n <= db.recordCount(); ++n) {
            db.goToRecord(n);
            out.push_back(
                {db.readText(m::kSystemName), db.readText(m::kMaterialName), db.readText(m::kMaterialCode),
                 db.readText(m::kApplicationPart), db.readNumber(m::kSectionA), db.readNumber(m::kSectionB),
                 db.readNumber(m::kWeightPerMetre), db.readText(m::kSurfaceTreatment),
                 db.readText(m::kCategory), static_cast<int>(db.readNumber(m::kSideIndex)),
                 db.readText(m::kAttachmentIds), db.readFlag(m::kFollowsParentLength),
                 db.readNumber(m::kCustomLength), static_cast<int>(db.readNumber(m::kQuantityMultiplier)),
                 static_cast<int64_t>(db.readNumber(m::kMaterialId))});
        }
        db.closeAllDatabases();
        return out;
    }
    const Material* materialById(const std::vector<Material>& all, int64_t id) const {
        for (const Material& m : all)
            if (m.id == id) return &m;
        return nullptr;
    }
    // (category, system name) of every ProfileSystem, or the given fields of another file.
    std::vector<std::vector<std::string>> texts(const std::string& file, std::vector<int> fields) const {
        std::vector<std::vector<std::string>> out;
        common::RecordDatabase db;
        if (!db.openDatabase(path(file))) return out;
        for (int32_t n = 1; n <= db.recordCount(); ++n) {
            db.goToRecord(n);
            std::vector<std::string> row;
            for (int f : fields) row.push_back(db.readText(f));
            out.push_back(row);
        }
        db.closeAllDatabases();
        return out;
    }
    std::vector<std::vector<std::string>> systems() const { return texts("MLData.edb", {1, 2}); }

    void appendRecords(const std::string& file, const std::vector<std::vector<common::FieldValue>>& records) {
        common::RecordDatabase db;
        ASSERT_TRUE(db.openDatabase(path(file)));
        for (const auto& r : records) db.addRecord(r);
        ASSERT_TRUE(db.closeAllDatabases());
    }
    void appendMaterials(const std::vector<Material>& list) {
        std::vector<std::vector<common::FieldValue>> records;
        for (const Material& m : list) records.push_back(materialValues(m));
        appendRecords("MDB.edb", records);
    }

    // Selects the system with this name (the first one) the way a click does.
    static void selectSystem(MaterialEditor& editor, const std::string& name) {
        QListWidget* list = editor.systemList();
        for (int i = 0; i < list->count(); ++i) {
            if (platform::fromQString(list->item(i)->text()) == name) {
                list->setCurrentRow(i);
                return;
            }
        }
        FAIL() << "no system " << name;
    }
    static void selectCategory(MaterialEditor& editor, int index) {
        editor.categoryBox()->setCurrentIndex(index);
        editor.onCategorySelected();
    }
    static void selectRow(QTreeWidget* list, int row) {
        list->setCurrentItem(list->topLevelItem(row));
        list->topLevelItem(row)->setSelected(true);
    }
    static std::vector<std::string> column(QTreeWidget* list, int c) {
        std::vector<std::string> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out.push_back(platform::fromQString(list->topLevelItem(i)->text(c)));
        return out;
    }
    // Windows closed with delete-on-close are gone after this.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void grab(QWidget* w, const std::string& name) {
        w->show();
        QApplication::processEvents();
        const char* dir = std::getenv("PELMOR_GRAB_DIR");
        if (dir) w->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }

    std::string folder;
    common::DialogStub stub;
};

}  // namespace pelmor::testing
