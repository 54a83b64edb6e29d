/*
 * Puts a known picture into the editor and plays mouse strokes on it, so that painting can be
 * compared pixel by pixel. Open comes first, since the other helpers work on the editor it
 * returns. Tool then sets the brush, Down, Move and Up make the stroke, and the results are read
 * from the main picture or the source picture.
 */
#pragma once
// The editor holding a drawn picture, handed in the guide's way (the hand-in returns at once),
// and the mouse on its picture in control pixels.

#include "EditorFixture.h"

#include "imaging/Picture.h"

#include <QImage>

inline QImage Uniform(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

class PaintTest : public EditorTest {
protected:
    frmEditor& Open(const QImage& picture, int zoom = 100)
    {
        TrimAndRotate& w = Load();
        w.LeadSource->SetBitmap(imaging::Picture(picture));
        frmEditor& e = LoadedEditor();
        // Set before the click, because the hand-in reads the mode while it runs.
        e.GuideMode = true;
        w.BtnInEditor_Click();
        e.ApplyZoom(zoom);
        e.LeadMain->SetDisplayLeft(0);
        e.LeadMain->SetDisplayTop(0);
        return e;
    }

    // Selects `tool` with its diameter, intensity and hardness.
    static void Tool(frmEditor& e, int tool, int diameter = 20, int intensity = 50, int hardness = 50)
    {
        // The settings are stored per tool before the tool is selected, so the selection already
        // finds them.
        e.ToolDiameter[std::size_t(tool)] = std::int16_t(diameter);
        e.ToolIntensity[std::size_t(tool)] = std::int16_t(intensity);
        e.ToolHardness[std::size_t(tool)] = std::int16_t(hardness);
        e.SetToolValue(tool);
    }

    static void Down(frmEditor& e, int x, int y, int button = 1, int shift = 0)
    {
        // The handlers take twips: at 15 twips a pixel, x = 10 arrives as 150.
        e.LeadMain_MouseDown(button, shift, x * double(e.TwipsPerPixelX), y * double(e.TwipsPerPixelY));
    }
    static void Move(frmEditor& e, int x, int y, int button = 1)
    {
        e.LeadMain_MouseMove(button, 0, x * double(e.TwipsPerPixelX), y * double(e.TwipsPerPixelY));
    }
    static void Up(frmEditor& e, int x, int y, int button = 1)
    {
        e.LeadMain_MouseUp(button, 0, x * double(e.TwipsPerPixelX), y * double(e.TwipsPerPixelY));
    }
    static void Click(frmEditor& e, int x, int y)
    {
        Down(e, x, y);
        Up(e, x, y);
    }

    // A deep copy, so later strokes cannot alter a picture kept for comparison.
    static QImage Main(const frmEditor& e) { return e.LeadMain->Picture().Image().copy(); }
    static QImage Committed(const frmEditor& e) { return e.leadSrc->Picture().Image().copy(); }
    static QRgb MainAt(const frmEditor& e, int x, int y) { return e.LeadMain->Picture().Image().pixel(x, y); }
};
