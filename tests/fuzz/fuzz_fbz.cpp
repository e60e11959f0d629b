// The .fbz backup reader, whole and in pieces: both must agree on whether a file is sound.
#include "FuzzInput.h"
#include "data/BackupFile.h"

#include <algorithm>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = vx::fuzz::Bytes(data, size);
    bool whole = true;
    try {
        (void)vx::ReadBackupBytes(bytes);
    } catch (const std::runtime_error&) {
        whole = false;
    }
    // Pieces of a size taken from the input itself, as a download might deliver them.
    const qsizetype piece = size > 0 ? 1 + data[size - 1] % 64 : 1;
    bool pieces = true;
    try {
        vx::BackupStreamVerifier verifier;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            verifier.feed(QByteArrayView(bytes.constData() + at, std::min(piece, bytes.size() - at)));
        verifier.finish();
    } catch (const std::runtime_error&) {
        pieces = false;
    }
    if (whole != pieces)
        vx::fuzz::Fail("the reader and the piecewise check disagree");
    return 0;
}
