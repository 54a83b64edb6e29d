// The demonstration script through the real windows.

#include "ScriptFixture.h"

TEST_F(ScriptTest, Explore)
{
    QFile::remove(programDir + QStringLiteral("/Dress/Suit4.bmp"));
    TrimAndRotate& w = Start();
    ExpectSampleChosen();
    prompts->ExpectMessage(ui::MsgResult::OK, QString());
    prompts->ExpectMessage(ui::MsgResult::OK, QString());
    w.TutorStep1();
    for (int s : stages) std::printf("stage %d\n", s);
    for (const auto& m : prompts->Log()) std::printf("msg: %s\n", qPrintable(m.text));
    std::printf("virtual %.1f s\n", clock->Now());
}
