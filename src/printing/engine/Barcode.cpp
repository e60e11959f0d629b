/*
 * Turns a symbology name and a text into the bars and human-readable strings of a barcode, using
 * zint to do the encoding. The private encode checks the name and, for EAN-13, the digits. It then
 * has zint lay the symbol out as vectors and copies the rectangles and strings into a
 * BarcodeShape. EncodeBarcode calls encode once with the requested name. If that fails, it tries
 * code128 and then qr in turn. It returns the first shape that works, or the error from the first
 * attempt.
 */
#include "printing/engine/Barcode.h"

#include "common/Text.h"

#include <zint.h>

#include <memory>

namespace vx::printing {

namespace {

// Any name other than the three listed gives -1. Both callers treat -1 as an unsupported
// symbology.
int zintSymbology(const QString& name) {
    if (name == u"ean13")
        return BARCODE_EANX;
    if (name == u"code128")
        return BARCODE_CODE128;
    if (name == u"qr")
        return BARCODE_QRCODE;
    return -1;
}

// Returns nullopt with *error set when the name is unknown, the EAN-13 digits are invalid, or zint
// reports an error. On success `error` is left untouched.
std::optional<BarcodeShape> encode(const QString& name, const QString& data, bool showText, QString* error) {
    const int sym = zintSymbology(name);
    if (sym < 0) {
        *error = QStringLiteral("不支持的条码类型“%1”").arg(name);
        return std::nullopt;
    }
    // EAN-13 takes twelve or thirteen digits; zint would pad a shorter number with zeros.
    if (sym == BARCODE_EANX) {
        const bool digits = !data.isEmpty() && std::all_of(data.begin(), data.end(),
                                                           [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digits || (data.size() != 12 && data.size() != 13)) {
            *error = QStringLiteral("“%1”不是有效的EAN-13条码").arg(data);
            return std::nullopt;
        }
    }
    // The custom deleter frees the zint symbol on every return path, including the early error
    // returns below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
    s->symbology = sym;
    s->scale = 0.5f;
    s->output_options = BARCODE_QUIET_ZONES;
    s->show_hrt = showText ? 1 : 0;
    // Text the symbology cannot carry is refused rather than encoded byte by byte.
    s->input_mode = UNICODE_MODE;
    if (sym == BARCODE_QRCODE)
        s->eci = 26; // UTF-8, so that Chinese text reads back as it was
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        s.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    // Return codes below ZINT_ERROR are warnings, so the symbol is still used. At or above it,
    // zint's own error text goes into the message.
    if (rc >= ZINT_ERROR) {
        *error = QStringLiteral("条码“%1”无法生成：%2").arg(data, QString::fromLatin1(s->errtxt));
        return std::nullopt;
    }
    BarcodeShape shape;
    // This is the name that was actually encoded, so after a fallback the caller can see that,
    // say, code128 was used instead of ean13.
    shape.symbology = name;
    shape.square = sym == BARCODE_QRCODE;
    shape.width = s->vector->width;
    shape.height = s->vector->height;
    for (auto* r = s->vector->rectangles; r; r = r->next)
        if (r->colour <= 0 || r->colour == 7)
            shape.bars.append(QRectF(r->x, r->y, r->width, r->height));
    // zint keeps its strings as a linked list; each keeps its position, font size, alignment and
    // UTF-8 text.
    for (auto* t = s->vector->strings; t; t = t->next)
        shape.texts.append({QPointF(t->x, t->y), t->fsize, t->halign,
                            QString::fromUtf8(reinterpret_cast<const char*>(t->text), t->length)});
    return shape;
}

} // namespace

// An unknown name goes to encode only once, and its error explains why; no fallback is tried. For
// example, "ABC" as ean13 fails the digit check, then code128 is tried and its shape is returned.
std::optional<BarcodeShape> EncodeBarcode(const QString& symbology, const QString& data, bool showText,
                                          QString* error) {
    QString first;
    if (zintSymbology(symbology) < 0)
        return encode(symbology, data, showText, error);
    auto shape = encode(symbology, data, showText, &first);
    if (shape)
        return shape;
    // The requested symbology itself is skipped. When qr was requested, every fallback is skipped,
    // so a qr failure returns straight away.
    for (const QString& next : {QStringLiteral("code128"), QStringLiteral("qr")}) {
        if (next == symbology || (symbology == u"qr"))
            continue;
        QString ignored;
        if ((shape = encode(next, data, showText, &ignored)))
            return shape;
    }
    *error = first;
    // The error from the requested symbology is reported, not one from a fallback, because
    // `ignored` is thrown away each time.
    return std::nullopt;
}

} // namespace vx::printing
