#pragma once
// The photo-format editor over a PhFormat.str written here byte by byte in its record
// layout, and the workspace window that opens the editor.

#include "WorkspaceFixture.h"

#include "workspace/frmPhotoFormats.h"

#include "ui/Validate.h"
#include "ui/Windows.h"

#include <QFile>

#include <cstring>

// One 54-byte record: the name in Windows-1251 padded with blanks, then the fields
// little-endian, back to back.
struct FormatBytes {
    QByteArray name;  // Windows-1251 bytes
    float width, height;
    std::int16_t qty = 2, colour = 1, shape = 0, a = 4, b = 20, c = 10;
    std::uint8_t reserved = 1;

    QByteArray Bytes() const
    {
        QByteArray out = name.leftJustified(25, ' ', true);
        auto put = [&out](const void* p, int n) {
            const auto* bytes = static_cast<const char*>(p);
            for (int i = 0; i < n; ++i) out.append(bytes[i]);  // this machine is little-endian
        };
        const float aspect = width / height;
        const float eye = float(std::abs(a + b - c) * 2) / height;
        put(&width, 4);
        put(&height, 4);
        put(&aspect, 4);
        for (std::int16_t v : {qty, colour, shape, a, b, c}) put(&v, 2);
        put(&reserved, 1);
        put(&eye, 4);
        return out;
    }
};

class FormatsTest : public WorkspaceTest {
protected:
    QString FilePath() const { return programDir + QStringLiteral("/PhFormat.str"); }

    void WriteFormats(const std::vector<FormatBytes>& formats)
    {
        QByteArray all;
        for (const FormatBytes& f : formats) all += f.Bytes();
        ASSERT_EQ(all.size(), qsizetype(54 * formats.size()));
        WriteFile(QStringLiteral("PhFormat.str"), all);
        LoadPhotoFormats();
        ASSERT_EQ(gPhotoFormats.size(), formats.size());
    }

    // n formats "F1".."Fn" of 30 x 40 mm.
    void WriteNumbered(int n)
    {
        std::vector<FormatBytes> formats;
        for (int i = 1; i <= n; ++i) formats.push_back({"F" + QByteArray::number(i), 30, 40});
        WriteFormats(formats);
    }

    QByteArray FileBytes() const
    {
        QFile f(FilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // The editor, loaded and shown as the active window with the focus in its first name.
    frmPhotoFormats& Open()
    {
        editor = std::make_unique<frmPhotoFormats>();
        editor->Form_Load();
        editor->show();
        QApplication::setActiveWindow(editor.get());
        if (editor->txtName.Exists(1)) editor->txtName(1)->setFocus();
        return *editor;
    }

    // Types `text` into a cell that has the focus, replacing what it shows.
    static void Type(QLineEdit* cell, const QString& text)
    {
        cell->setFocus();
        cell->selectAll();
        QTest::keyClick(cell, Qt::Key_Delete);
        // Key by key with the character as the key's text (any alphabet).
        for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, cell, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    void TearDown() override
    {
        editor.reset();
        WorkspaceTest::TearDown();
    }

    std::unique_ptr<frmPhotoFormats> editor;
};
