// Test helper: a workbook read back from its saved file through the flat ODF form (sheet names,
// cell texts, formulas, merged blocks and pictures), so tests assert on what the file holds.
#pragma once

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/texts.h"
#include "platform/office/office.h"

namespace platform::testing {

// One cell as read back; readWorkbook keeps it only when it has text, a formula or a span over one
// cell.
struct OdsCell {
    std::string text;     // UTF-8, as shown
    std::string formula;  // the stored formula, "" when none
    std::string valueType;
    // Spans are at least 1, because a missing span attribute reads as 0 and is raised by std::max.
    int columnsSpanned = 1;
    int rowsSpanned = 1;
};

struct OdsPicture {
    double x = 0, y = 0, width = 0, height = 0;  // points
};

struct OdsSheet {
    std::string name;                      // UTF-8
    // Keys sort as strings, so "B10" comes before "B3"; merged() sorts by row and column itself.
    std::map<std::string, OdsCell> cells;  // by address ("B3"); only cells with content or a span
    std::vector<OdsPicture> pictures;
    std::string text(const std::string& address) const {
        auto it = cells.find(address);
        return it == cells.end() ? std::string() : it->second.text;
    }
    // The merged blocks as "B3:B4", in sheet order.
    std::vector<std::string> merged() const;
};

// The two-letter unit is chopped off and the number scaled, e.g. "2.54cm" gives 2.54 × 72 / 2.54 =
// 72 points; text with no listed unit is read as points, and text that does not parse gives 0.
inline double odsLengthToPoints(const QString& length) {
    static const std::pair<const char*, double> units[] = {
        {"cm", 72.0 / 2.54}, {"mm", 72.0 / 25.4}, {"in", 72.0}, {"pt", 1.0}, {"pc", 12.0}};
    for (auto& u : units)
        if (length.endsWith(QLatin1String(u.first))) return length.chopped(2).toDouble() * u.second;
    return length.toDouble();
}

// Column letters are read as a base-26 number with A as 1 ("AB" is 1 × 26 + 2 = 28). The sort key
// row × 1000 + column keeps row order only while columns stay below 1000. For example, B3 spanning
// two rows gives c = 2, last "B4", key 3002 and the block "B3:B4".
inline std::vector<std::string> OdsSheet::merged() const {
    std::vector<std::pair<std::pair<int, std::string>, std::string>> found;
    for (const auto& [address, cell] : cells) {
        if (cell.columnsSpanned == 1 && cell.rowsSpanned == 1) continue;
        size_t digits = address.find_first_of("0123456789");
        std::string column = address.substr(0, digits);
        int row = std::stoi(address.substr(digits));
        int c = 0;
        for (char ch : column) c = c * 26 + (ch - 'A' + 1);
        std::string last =
            common::columnLetters(c + cell.columnsSpanned - 1) + std::to_string(row + cell.rowsSpanned - 1);
        found.push_back({{row * 1000 + c, address}, address + ":" + last});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

// Converts a saved workbook to flat ODF in a scratch folder and reads every sheet.
inline std::vector<OdsSheet> readWorkbook(platform::office::Office& office, const std::string& path,
                                          const std::string& scratchFolder) {
    // Any earlier readback is removed first. If the conversion writes nothing, the open below then
    // fails and no sheets come back, instead of an old file being read.
    std::string fods = scratchFolder + "/readback.fods";
    std::filesystem::remove(fods);
    office.convertFile(path, fods, "OpenDocument Spreadsheet Flat XML");
    QFile file(QString::fromStdString(fods));
    std::vector<OdsSheet> sheets;
    if (!file.open(QIODevice::ReadOnly)) return sheets;
    QXmlStreamReader xml(&file);
    // Rows and columns count from 1 after their increment. cellDepth is 1 on the cell element
    // itself and grows with each element nested in it.
    int row = 0, column = 0, cellDepth = 0;
    OdsCell* current = nullptr;
    // The cell being read lives in scratch; current points at it only between the cell's start and
    // end.
    OdsCell scratch;
    std::string currentAddress;
    int repeatColumns = 1;
    int rowRepeat = 1;
    bool inShapes = false;
    while (!xml.atEnd()) {
        xml.readNext();
        QStringView name = xml.name();
        if (xml.isStartElement()) {
            auto attr = [&](const char* qualified) {
                return xml.attributes().value(QLatin1String(qualified)).toString();
            };
            if (xml.qualifiedName() == QLatin1String("table:table")) {
                sheets.push_back({});
                sheets.back().name = attr("table:name").toStdString();
                row = 0;
            } else if (sheets.empty()) {
                continue;
            } else if (xml.qualifiedName() == QLatin1String("table:shapes")) {
                inShapes = true;
            } else if (xml.qualifiedName() == QLatin1String("table:table-row")) {
                ++row;
                column = 0;
                // The repeat is applied only when the row ends, so every cell in a repeated row
                // gets the first row's number.
                rowRepeat = std::max(1, attr("table:number-rows-repeated").toInt());
            } else if (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell")) {
                ++column;
                repeatColumns = std::max(1, attr("table:number-columns-repeated").toInt());
                OdsCell cell;
                cell.formula = attr("table:formula").toStdString();
                cell.valueType = attr("office:value-type").toStdString();
                cell.columnsSpanned = std::max(1, attr("table:number-columns-spanned").toInt());
                cell.rowsSpanned = std::max(1, attr("table:number-rows-spanned").toInt());
                currentAddress = common::columnLetters(column) + std::to_string(row);
                scratch = cell;
                current = &scratch;
                cellDepth = 1;
            } else if (current && cellDepth > 0) {
                ++cellDepth;
                // Each text:p after the first starts a new line of the text, and each text:s adds
                // one space.
                if (xml.qualifiedName() == QLatin1String("text:p") && !current->text.empty())
                    current->text += "\n";
                if (xml.qualifiedName() == QLatin1String("text:s")) current->text += " ";
                // skipCurrentElement consumes the frame's end tag, so the end-element branch never
                // sees it; cellDepth is lowered here instead.
                if (xml.qualifiedName() == QLatin1String("draw:frame")) {
                    OdsPicture p{odsLengthToPoints(attr("svg:x")), odsLengthToPoints(attr("svg:y")),
                                 odsLengthToPoints(attr("svg:width")), odsLengthToPoints(attr("svg:height"))};
                    sheets.back().pictures.push_back(p);
                    xml.skipCurrentElement();
                    --cellDepth;
                }
            } else if (inShapes && xml.qualifiedName() == QLatin1String("draw:frame")) {
                OdsPicture p{odsLengthToPoints(attr("svg:x")), odsLengthToPoints(attr("svg:y")),
                             odsLengthToPoints(attr("svg:width")), odsLengthToPoints(attr("svg:height"))};
                sheets.back().pictures.push_back(p);
                xml.skipCurrentElement();
            }
        } else if (xml.isCharacters() && current && cellDepth > 1) {
            current->text += xml.text().toString().toStdString();
        } else if (xml.isEndElement()) {
            if (xml.qualifiedName() == QLatin1String("table:shapes")) inShapes = false;
            if (current && cellDepth > 0) {
                --cellDepth;
                if (cellDepth == 0) {
                    if (!current->text.empty() || !current->formula.empty() || current->columnsSpanned > 1 ||
                        current->rowsSpanned > 1)
                        sheets.back().cells[currentAddress] = *current;
                    current = nullptr;
                    // Column repeats apply after the cell: an empty cell at column 3 repeated 5
                    // times leaves column at 7. A repeated cell with content is stored only at its
                    // first address.
                    column += repeatColumns - 1;
                }
            } else if (xml.qualifiedName() == QLatin1String("table:table-row")) {
                row += rowRepeat - 1;
                rowRepeat = 1;
            }
        }
    }
    return sheets;
}

}  // namespace platform::testing
