// Starts an office under the umask it was started with and saves files through it into the folder it
// is given: a new document (document.doc), its conversion to PDF (document.pdf), a table converted
// into a new workbook (converted.xls), and a workbook (kept.xls, its mode set to 0604 first) opened,
// changed and saved in place. Prints "ready" with its office still running, waits for a line on its
// input, then ends the office. On a failure it prints "failed" and ends.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/office/office.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string folder = argv[1];
    platform::office::Office office;
    try {
        office.start();
        platform::office::Document document = office.newDocument();
        document.appendText("mode");
        document.saveAsWord97(folder + "/document.doc");
        document.close();
        office.convertFile(folder + "/document.doc", folder + "/document.pdf", "writer_pdf_Export");
        std::ofstream(folder + "/table.csv") << "1,2\n3,4\n";
        office.convertFile(folder + "/table.csv", folder + "/converted.xls",
                           platform::office::kExcel97Filter);
        office.convertFile(folder + "/table.csv", folder + "/kept.xls", platform::office::kExcel97Filter);
        if (chmod((folder + "/kept.xls").c_str(), 0604) != 0) throw platform::office::OfficeError("chmod");
        platform::office::Workbook book = office.openWorkbook(folder + "/kept.xls");
        book.sheet(1).setValue("A3", "5");
        book.save();
        book.close();
    } catch (const platform::office::OfficeError& e) {
        std::printf("failed %s\n", e.what());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    office.quit();
    return 0;
}
