// The exports the deliverables bind by name: one declaration each, shared by the library that
// defines it and the caller that binds it (texts are GBK, integers int32_t).
#pragma once

#include <cstdint>

#define LUMVEX_EXPORT __attribute__((visibility("default")))

extern "C" {
// Tavrin (libtavrin.so): production reports.
LUMVEX_EXPORT void JLMCB(const char* dataFileList, const char* templatePath, const char* outputFolder,
                         const char* baseName);
LUMVEX_EXPORT void xcclbg(const char* dataFileList, const char* templatePath, const char* outputFolder,
                          const char* baseName, int32_t keepOpen);
LUMVEX_EXPORT void JLXCD(const char* dataFileList, const char* stockLength, const char* kerf,
                         const char* templatePath, const char* outputFolder, const char* baseName);
LUMVEX_EXPORT void XCYH(const char* dataFileList, const char* stockLength, const char* kerf, int32_t mode);
LUMVEX_EXPORT void YLSJ(const char* materialDataFile);

// Pelmor (libpelmor.so): material database editor.
LUMVEX_EXPORT void QDCX();
LUMVEX_EXPORT int32_t 新建材料接收数据(const char* name, const char* code, const char* part, double sectionA,
                                       double sectionB, double weightPerMetre, const char* surface,
                                       int32_t recordNumber, int32_t row);

// Venlow (libvenlow.so): settings dialog. Nolvek (libnolvek.so): technical notes.
LUMVEX_EXPORT void QDSZ();
LUMVEX_EXPORT void BBSM();

// Sarbek (libsarbek.so): the cutting optimiser.
LUMVEX_EXPORT const char* yhcx(const char* materialName, const char* materialCode, float stockLength,
                               float kerf, int32_t pieceKinds, const char* pieces, int32_t minUtilisationPct,
                               const char* angleText, char** stockBarListOut) noexcept;
}

namespace common::exports {
using JLMCBFn = decltype(&JLMCB);
using xcclbgFn = decltype(&xcclbg);
using JLXCDFn = decltype(&JLXCD);
using XCYHFn = decltype(&XCYH);
using YLSJFn = decltype(&YLSJ);
using QDCXFn = decltype(&QDCX);
using storeMaterialToEditFn = decltype(&新建材料接收数据);
using QDSZFn = decltype(&QDSZ);
using BBSMFn = decltype(&BBSM);
using yhcxFn = decltype(&yhcx);
}  // namespace common::exports
