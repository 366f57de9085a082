// Each library of the run directory exports exactly the functions the program binds by name: its
// dynamic symbol table (what `nm -D --defined-only` lists) holds those and nothing else.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Every defined symbol of the dynamic symbol table of a 64-bit ELF shared object, as `nm -D
// --defined-only` lists them; an unreadable or malformed file gives "(unreadable)".
std::set<std::string> definedDynamicSymbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string file = s.str();
    const std::set<std::string> unreadable{"(unreadable)"};
    if (file.size() < sizeof(Elf64_Ehdr) || file.compare(0, SELFMAG, ELFMAG) != 0) return unreadable;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.data());
    if (header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_shoff + static_cast<size_t>(header->e_shnum) * sizeof(Elf64_Shdr) > file.size())
        return unreadable;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + header->e_shoff);
    std::set<std::string> names;
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        if (sections[i].sh_link >= header->e_shnum) return unreadable;
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        if (sections[i].sh_offset + sections[i].sh_size > file.size() ||
            strings.sh_offset + strings.sh_size > file.size())
            return unreadable;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.data() + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t k = 1; k < count; ++k) {
            if (symbols[k].st_shndx == SHN_UNDEF || symbols[k].st_name >= strings.sh_size) continue;
            names.insert(file.c_str() + strings.sh_offset + symbols[k].st_name);
        }
    }
    return names;
}

TEST(LibraryExports, EachLibraryExportsExactlyItsNamedFunctions) {
    const std::string runDirectory = std::getenv("LUMVEX_RUN_DIR");
    const struct {
        const char* library;
        std::set<std::string> exports;
    } libraries[] = {
        {"libtavrin.so", {"JLMCB", "xcclbg", "YLSJ", "JLXCD", "XCYH"}},
        {"libsarbek.so", {"yhcx"}},
        {"libpelmor.so", {"QDCX", reinterpret_cast<const char*>(u8"新建材料接收数据")}},
        {"libvenlow.so", {"QDSZ"}},
        {"libnolvek.so", {"BBSM"}},
    };
    for (const auto& l : libraries) {
        std::set<std::string> found = definedDynamicSymbols(runDirectory + "/" + l.library);
        EXPECT_EQ(found, l.exports) << l.library << " exports " << found.size() << " symbols";
    }
}

}  // namespace
