// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "windowfont.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>
#include <QString>

// The built-in faces' resource (src/qt/CMakeLists.txt), registered where
// they are needed (Q_INIT_RESOURCE works outside a namespace only).
static void RegisterBuiltInFaces() {
    Q_INIT_RESOURCE(lumivar_fonts);
}

namespace lumivar {

namespace {

// Registers a face built into the program, read in place (the resource is
// stored uncompressed and lives as long as the program).
bool AddBuiltInFace(const char* path) {
    const QResource resource(QString::fromLatin1(path));
    if (!resource.isValid())
        return false;
    const QByteArray data =
        resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()))
            : resource.uncompressedData();
    return QFontDatabase::addApplicationFontFromData(data) >= 0;
}

} // namespace

bool LoadWindowFont() {
    // Where the system has the family (Debian's fonts-liberation or
    // fonts-liberation2, both metric-compatible), it serves: nothing more to
    // load at start.
    if (QFontDatabase::hasFamily(QString::fromLatin1(kWindowFontFamily)))
        return true;
    RegisterBuiltInFaces();
    bool all = true;
    for (const char* face : {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"})
        all = AddBuiltInFace(face) && all;
    return all;
}

QFont WindowFont() {
    return QFont(QString::fromLatin1(kWindowFontFamily), 8);
}

} // namespace lumivar
