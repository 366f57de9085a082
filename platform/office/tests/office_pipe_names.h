// Tests: the name the office gives its own single-instance pipe (tests that link the office's runtime
// library).
#pragma once

#include <rtl/digest.h>

#include <cstdio>
#include <string>

namespace platform::testing {

// The name of the office's single-instance pipe for its profile folder URL: the MD5 of the URL in
// UTF-16, each byte in hexadecimal without a leading zero.
inline std::string singleInstancePipe(const std::string& profileUrl) {
    std::u16string url(profileUrl.begin(), profileUrl.end());
    sal_uInt8 digest[RTL_DIGEST_LENGTH_MD5];
    rtl_digest_MD5(url.data(), static_cast<sal_uInt32>(url.size() * 2), digest, sizeof digest);
    std::string name = "SingleOfficeIPC_";
    char hex[4];
    for (sal_uInt8 b : digest) {
        std::snprintf(hex, sizeof hex, "%x", b);
        name += hex;
    }
    return name;
}

}  // namespace platform::testing
