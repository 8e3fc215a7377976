#pragma once

#include <QWidget>

// The plain window in the configured background colour that covers the screen behind the
// station while the colour setting is on, keeping the station on top meanwhile. Only the
// station's layout pass shows and closes it.
class TFormBackGround : public QWidget
{
    Q_OBJECT

public:
    explicit TFormBackGround(QWidget* parent = nullptr);

    // The colour as the settings hold it (0x00BBGGRR).
    void SetColor(int bgrColor);
    int Color() const { return FColor; }

    // Maximises the backdrop and puts the station window above every normal window.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int FColor = 0;
};

extern TFormBackGround* FormBackGround;
