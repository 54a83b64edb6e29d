/*
 * Checks the table of photo formats as bytes, as a file and as the global list the program works
 * with. Records go through EncodePhotoFormat into a file below gAppPath, LoadPhotoFormats reads
 * them into gPhotoFormats, and the tests look at that list and at the messages shown on the way. A
 * record takes 54 bytes, and the loader falls back to the three built-in formats when it finds no
 * usable one. Since both the path and the list are globals, the fixture resets them before each
 * test.
 */
#include "workspace/AppGlobals.h"
#include "workspace/PhotoFormats.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"

#include <QFile>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <gtest/gtest.h>

namespace {

// Used both as the expected prompt and as the full recorded text, so the message may carry nothing
// before or after it.
const QString kMissingText = QStringLiteral(
    "Файл форматов фотографий не найден. Для его создания воспользуйтесь меню \"Сервис\"->\"Форматы фотографий\".");

// Builds a record with fixed A, B and C. ComputeDerivedFields comes last because it needs the
// other fields: Aspect is width over height, and the eye line values checked here fit 2 * (A + B -
// C) / Height, so a height of 45 gives 2 * (5 + 20 - 9) / 45 = 32/45.
PhotoFormatRecord Format(const char* name, float w, float h, std::int16_t qty, std::int16_t colour, std::int16_t shape)
{
    PhotoFormatRecord r;
    r.Name = QString::fromUtf8(name);
    r.Width = w;
    r.Height = h;
    r.Qty = qty;
    r.Colour = colour;
    r.Shape = shape;
    r.A = 5;
    r.B = 20;
    r.C = 9;
    ComputeDerivedFields(r);
    return r;
}

class PhotoFormatsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PhotoFormatsPath follows gAppPath, so this must be set before a test writes or loads.
        // The new folder starts without a format file.
        gAppPath = QString::fromStdString(vt::test::MakeTempDir("prog").string());
        gPhotoFormats.clear();
    }
    // Replaces the whole file, so a test can call it again without old bytes staying behind. Empty
    // input still creates a file, of length zero.
    void WriteFile(const std::string& bytes)
    {
        QFile f(PhotoFormatsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    static std::string ThreeRecords()
    {
        return EncodePhotoFormat(Format("Паспорт РФ", 35, 45, 4, 1, 3)) + EncodePhotoFormat(Format("Виза", 30, 40, 6, 0, 0)) +
               EncodePhotoFormat(Format("Личное дело", 30, 40, 8, 0, 1));
    }
    // Names come back from the file padded with spaces to 25 characters, hence the trimming.
    static QStringList Names()
    {
        QStringList out;
        for (const auto& f : gPhotoFormats) out << f.Name.trimmed();
        return out;
    }
};

}  // namespace

// The fields are packed without gaps: 25 bytes of name, three floats, six 16-bit numbers, one byte
// and a last float make 25 + 12 + 12 + 1 + 4 = 54. Moving any of them would make existing files
// unreadable.
TEST(PhotoFormatRecordBytes, FieldsLieAtTheirOffsets)
{
    const PhotoFormatRecord r = BuiltInPhotoFormats()[0];
    const std::string b = EncodePhotoFormat(r);
    ASSERT_EQ(b.size(), 54u);
    EXPECT_EQ(b.substr(0, 25), "30x40" + std::string(20, ' '));
    // The floats start at odd offsets such as 25, so the bytes are copied out with memcpy instead
    // of being read through a cast pointer.
    auto f32 = [&](std::size_t at) { float v; std::memcpy(&v, b.data() + at, 4); return v; };
    auto i16 = [&](std::size_t at) { std::int16_t v; std::memcpy(&v, b.data() + at, 2); return v; };
    EXPECT_EQ(f32(25), 30.0f);
    EXPECT_EQ(f32(29), 40.0f);
    EXPECT_EQ(f32(33), 0.75f);
    EXPECT_EQ(i16(37), 6);
    EXPECT_EQ(i16(39), 1);
    EXPECT_EQ(i16(41), 0);
    EXPECT_EQ(i16(43), 4);
    EXPECT_EQ(i16(45), 20);
    EXPECT_EQ(i16(47), 10);
    EXPECT_EQ(static_cast<unsigned char>(b[49]), 1);
    EXPECT_EQ(f32(50), 28.0f / 40.0f);

    // A Cyrillic name is stored as single-byte text and comes back padded to 25.
    const PhotoFormatRecord back = DecodePhotoFormat(EncodePhotoFormat(Format("Паспорт", 35, 45, 4, 1, 3)));
    EXPECT_EQ(back.Name, QStringLiteral("Паспорт").leftJustified(25));
    EXPECT_EQ(back.Shape, 3);
    EXPECT_EQ(back.EyeLineFactor, 2.0f * 16 / 45.0f);
}

TEST_F(PhotoFormatsFile, ReadsEveryWholeRecordAndIgnoresAPartialTail)
{
    // With the tail the file has 3 * 54 + 10 = 172 bytes, which still holds three whole records.
    // The second pass also shows that loading replaces the list and does not append to it.
    for (const std::string& tail : {std::string(), std::string(10, 'x')}) {
        WriteFile(ThreeRecords() + tail);
        vt::test::PrompterScope prompts;  // no message expected
        LoadPhotoFormats();
        EXPECT_EQ(Names(), (QStringList{"Паспорт РФ", "Виза", "Личное дело"})) << tail.size();
        ASSERT_EQ(gPhotoFormats.size(), 3u);
        EXPECT_EQ(gPhotoFormats[2].Qty, 8);
        EXPECT_EQ(gPhotoFormats[1].Colour, 0);
    }
}

TEST_F(PhotoFormatsFile, MissingOrEmptyFileGivesTheMessageAndTheBuiltInFormats)
{
    // The missing file has to come first, because the second pass creates the empty one in the
    // same folder.
    for (bool empty : {false, true}) {
        if (empty) WriteFile({});
        vt::test::PrompterScope prompts;
        prompts->ExpectMessage(ui::MsgResult::OK, kMissingText);
        LoadPhotoFormats();
        ASSERT_EQ(prompts->Log().size(), 1u);
        EXPECT_EQ(prompts->Log()[0].icon, ui::MsgIcon::Information);
        EXPECT_EQ(prompts->Log()[0].text, kMissingText);
        ASSERT_EQ(Names(), (QStringList{"30x40", "37x47", "40x60"}));
        const auto& f = gPhotoFormats[1];
        EXPECT_EQ(f.Width, 37.0f);
        EXPECT_EQ(f.Height, 47.0f);
        EXPECT_EQ(f.Aspect, 37.0f / 47.0f);
        EXPECT_EQ(f.Qty, 4);
        EXPECT_EQ(f.Colour, 1);
        EXPECT_EQ(f.Shape, 0);
        EXPECT_EQ(f.A, 5);
        EXPECT_EQ(f.B, 24);
        EXPECT_EQ(f.C, 12);
        EXPECT_EQ(f.Reserved, 1);
        EXPECT_EQ(f.EyeLineFactor, 34.0f / 47.0f);
        EXPECT_EQ(gPhotoFormats[2].EyeLineFactor, 40.0f / 60.0f);
        EXPECT_EQ(gPhotoFormats[2].Qty, 6);
        // Loading does not create the file.
        EXPECT_EQ(QFile::exists(PhotoFormatsPath()), empty);
    }
}

TEST_F(PhotoFormatsFile, RecordsThatAreNoUsableFormatAreSkipped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float width, height;
        // Set after Format has computed the fields, so a bad stored value is tested next to a good
        // width and height. An empty optional keeps the computed value.
        std::optional<float> aspect, eyeLine;  // stored instead of the computed ones
        bool usable;
    };
    // Width and height are accepted from 1 to 1000 with both ends included; 0.5 and 1001 fall
    // outside.
    const Case cases[] = {
        {"smallest", 1, 1, {}, {}, true},
        {"largest", 1000, 1000, {}, {}, true},
        {"no width", 0, 40, {}, {}, false},
        {"negative height", 30, -1, {}, {}, false},
        {"below a millimetre", 0.5f, 40, {}, {}, false},
        {"above a metre", 30, 1001, {}, {}, false},
        {"1e30 mm", 1e30f, 40, {}, {}, false},
        {"1e-30 mm", 30, 1e-30f, {}, {}, false},
        {"width no number", nan, 40, {}, {}, false},
        {"aspect 0", 30, 40, 0.0f, {}, false},
        {"aspect no number", 30, 40, nan, {}, false},
        {"aspect infinite", 30, 40, inf, {}, false},
        {"aspect negative", 30, 40, -0.75f, {}, false},
        {"eye line no number", 30, 40, {}, nan, false},
    };
    // Each bad record is loaded twice: behind a good one, where it is dropped silently, and alone,
    // where dropping it leaves nothing and the built-in table steps in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoFormatRecord bad = Format("Bad", c.width, c.height, 6, 1, 0);
        if (c.aspect) bad.Aspect = *c.aspect;
        if (c.eyeLine) bad.EyeLineFactor = *c.eyeLine;
        WriteFile(EncodePhotoFormat(Format("Good", 30, 40, 6, 1, 0)) + EncodePhotoFormat(bad));
        {
            // The inner block ends this scope before the next one is opened, so the two loads are
            // recorded apart.
            vt::test::PrompterScope prompts;  // no message while a usable record is left
            LoadPhotoFormats();
        }
        EXPECT_EQ(Names(), c.usable ? (QStringList{"Good", "Bad"}) : (QStringList{"Good"}));

        // When no record is usable: the file's message and the built-in formats.
        WriteFile(EncodePhotoFormat(bad));
        vt::test::PrompterScope prompts;
        if (!c.usable) prompts->ExpectMessage(ui::MsgResult::OK, kMissingText);
        LoadPhotoFormats();
        EXPECT_EQ(Names(), c.usable ? (QStringList{"Bad"}) : (QStringList{"30x40", "37x47", "40x60"}));
    }
}

TEST_F(PhotoFormatsFile, SavedTableLoadsBackUnchanged)
{
    std::vector<PhotoFormatRecord> table = BuiltInPhotoFormats();
    table.push_back(Format("Новый", 25, 35, 2, 0, 5));
    SavePhotoFormats(table);
    EXPECT_EQ(QFile(PhotoFormatsPath()).size(), 4 * 54);
    vt::test::PrompterScope prompts;
    LoadPhotoFormats();
    ASSERT_EQ(gPhotoFormats.size(), 4u);
    // Comparing the encoded bytes covers all stored fields at once. The structs differ in Name,
    // which is padded only after loading.
    EXPECT_EQ(EncodePhotoFormat(gPhotoFormats[3]), EncodePhotoFormat(table[3]));
    EXPECT_EQ(gPhotoFormats[3].Reserved, 0);
    EXPECT_EQ(gPhotoFormats[0].Reserved, 1);
}
