// The Qt border of texts: the system's GBK bytes to and from QString.
#include "platform/qt_text.h"

#include <QList>

#include "common/texts.h"

namespace platform {

QString toQString(const std::string& gbk) {
    // A fully valid text is converted in one pass; only a failure falls back to the byte-by-byte
    // loop.
    if (auto utf8 = common::gbkToUtf8(gbk))
        return QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size()));
    // Convert what can be converted, character by character.
    QString out;
    for (size_t i = 0; i < gbk.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            out += QChar(c);
        } else if (common::isGbkLeadByte(c) && i + 1 < gbk.size()) {
            auto one = common::gbkToUtf8(gbk.substr(i, 2));
            out += one ? QString::fromUtf8(one->data(), static_cast<qsizetype>(one->size()))
                       : QString(QChar(0xFFFD));
            ++i;
        } else {
            out += QChar(0xFFFD);
        }
    }
    return out;
}

std::optional<std::string> fromQStringExact(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    return common::utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::string fromQString(const QString& text) {
    if (auto gbk = fromQStringExact(text)) return *gbk;
    std::string out;
    const QList<uint> codePoints = text.toUcs4();
    // Each code point is converted alone, so one unmappable character costs one "?" and not the
    // whole text; toUcs4 keeps a surrogate pair as one character.
    for (uint cp : codePoints) {
        char32_t ch = cp;
        QByteArray one = QString::fromUcs4(&ch, 1).toUtf8();
        auto gbk = common::utf8ToGbk(std::string_view(one.constData(), static_cast<size_t>(one.size())));
        out += gbk ? *gbk : std::string("?");
    }
    return out;
}

}  // namespace platform
