#pragma once

#include <QDialog>

class TThTimeRecorder;

// The administrator window. This build carries an empty window in its place: the
// administrator button's lock, prompt, backup, opening and save already run around it.
class TFormConfig : public QDialog
{
    Q_OBJECT

public:
    explicit TFormConfig(QWidget* parent = nullptr);

    // Shows the window modally over the recorder; returns the modal result.
    int ShowModal(TThTimeRecorder& thTimeRecorder);
    // Fills every page from the recorder (nothing to fill yet).
    void LoadAllTabs();
    // The window asked the program to end without the exit work (a reload answered No).
    bool ProgramEnding() const { return FProgramEnding; }

private:
    TThTimeRecorder* FThTimeRecorder = nullptr;
    bool FProgramEnding = false;
};

extern TFormConfig* FormConfig;
