#pragma once
// The start-up window: the program's picture and its version, without a caption.

#include <QWidget>

class QFrame;
class QIcon;
class QLabel;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);
    void Form_Load();

    QFrame* frMainFrame;
    QLabel* Image1;
    QLabel* lblVersion;
};

// The splash picture, drawn by the program itself.
QPixmap DrawSplashPicture(int width, int height);
// The program's icon, beside every window's title: the splash picture's photo card.
QIcon ProgramIcon();
