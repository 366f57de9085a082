// One category of 1000 generated design files through the real LoadingWindow and its loader, until
// the window closes (offscreen; the files are read once before, so the cache is warm). Prints the
// wall time of each round and the peak memory of the process.
//   build/bench/loading_bench [rounds, default 1]
#include <sys/resource.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fs.h"
#include "lumvex/app/loading_window.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/editor/qt_design_list.h"
#include "platform/bmp.h"
#include "platform/qt_app.h"

using namespace lumvex;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::ensureApplication("loading_bench");
    const std::string folder = common::fs::temporaryFileName();
    common::fs::deleteFile(folder);
    common::fs::createFolderPath(folder + "/DATA/");

    // A design picture as the editor saves it: 300 x 300.
    platform::RgbImage picture{300, 300, std::vector<uint32_t>(300u * 300u, 0xFFFFFF)};
    for (int i = 0; i < 300; ++i) picture.pixels[static_cast<size_t>(i) * 300 + i] = 0x0000FF;
    DesignFileHeader header;
    header.picture = platform::encodeBmp(picture);
    header.width = 1500;
    header.height = 1200;
    header.quantity = 2;
    constexpr int kFiles = 1000;
    for (int i = 0; i < kFiles; ++i) {
        header.code = "C" + std::to_string(i);
        common::fs::writeWholeFile(folder + "/" + header.code, writeDesignFile(header, {}, {}));
    }
    for (const std::string& name : common::fs::listFiles(folder)) {
        std::string bytes;
        common::fs::readWholeFile(folder + "/" + name, bytes);
    }

    int status = 0;
    for (int r = 0; r < rounds; ++r) {
        QtDesignList view(std::string{});
        const auto start = std::chrono::steady_clock::now();
        {
            LoadingWindow window({{folder + "/", &view}}, kFiles, nullptr);
            window.exec();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("round %d: %d rows in %.3f s\n", r + 1, view.rowCount(), seconds);
        if (view.rowCount() != kFiles) status = 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB (target: under 2 s and 450 MB)\n", usage.ru_maxrss / 1024.0);
    common::fs::deleteFolder(folder);
    return status;
}
