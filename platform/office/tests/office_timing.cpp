// Times the private office's cold start and one workbook round trip (open, write, save, close).
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/office/office.h"

int main(int argc, char** argv) {
    // Needs the workbook's path as its one argument; without it the program prints usage and exits
    // with status 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: office_timing <workbook.xls>\n");
        return 2;
    }
    platform::office::Office office;
    office.start();
    std::printf("cold start: %.3f s\n", office.startSeconds());
    // Five rounds on the same file, so each round opens what the previous one saved.
    for (int i = 0; i < 5; ++i) {
        // The clock starts before the open, so each round's time covers open, write, save and
        // close together.
        auto begin = std::chrono::steady_clock::now();
        platform::office::Workbook book = office.openWorkbook(argv[1]);
        // The text ends in the round's index (0 to 4), so each save writes a changed cell.
        book.sheet(1).setValue("A18", "1、" + std::to_string(i));
        book.save();
        book.close();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::printf("workbook round trip %d: %.1f ms\n", i + 1, s * 1000);
    }
    // Quitting is timed on its own, outside the rounds.
    auto begin = std::chrono::steady_clock::now();
    office.quit();
    std::printf("quit: %.3f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
}
