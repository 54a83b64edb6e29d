// Lays the photo-format table of a new installation into the program folder: the built-in
// formats, written by the program's own writer, byte for byte what the format editor writes
// for them. Run by the build:
//   MakeFormatTable <program folder>
// A table the folder holds already is kept: it may be the operator's own.

#include "workspace/AppGlobals.h"
#include "workspace/PhotoFormats.h"

#include "core/NumberedError.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeFormatTable <program folder>\n");
        return 2;
    }
    gAppPath = ProgramFolderFrom(QString::fromLocal8Bit(argv[1]));
    if (QFileInfo::exists(PhotoFormatsPath())) return 0;
    try {
        SavePhotoFormats(BuiltInPhotoFormats());
    } catch (...) {
        const vt::ErrorInfo e = vt::CurrentErrorInfo();
        std::fprintf(stderr, "MakeFormatTable: %ld %s\n", e.number, e.description.c_str());
        return 1;
    }
    return 0;
}
