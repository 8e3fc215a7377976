#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QDateTimeEdit;
class QLineEdit;
class QString;

// Puts a window above all normal windows (topMost) or back into the normal order. Position,
// size and visibility stay as they are: a shown window stays shown, and a modal dialog that
// calls this from its show handler stays in its modal loop.
void SetFormTopMost(QWidget* form, bool topMost);

// The dialogs' rule: on top exactly while the station stands on its coloured backdrop. The
// station registers where that flag is read (its FIsBackColor); without it, not on top.
void SetFormTopMost(QWidget* form);
void SetTopMostSource(std::function<bool()> isBackColor);

// The colour of an edit that is enabled and disabled at run time: the window colour of
// input fields while enabled, the button-face colour while disabled, so a disabled edit looks
// grey.
QColor GetEditColor(bool enabled);
// Enables or disables edit and gives it the colour GetEditColor has for that state.
void SetEditEnabled(QLineEdit* edit, bool enabled);
// An edit's length limit holds for what the administrator types. Texts that come from the
// register may be longer (the CSV import takes IDs and names of any length, older data files
// hold long notes); they are shown whole and, left alone, stored exactly as they were.
// SetTypingLimit gives an edit its limit. SetStoredText fills it: a text longer than the limit
// lifts it to the text's own length, so the whole text shows and can be corrected in place but
// not made longer than it was; once it is edited down to the limit (or the edit is filled with
// a shorter text or emptied), the typing limit holds again. The text shows from its beginning.
void SetTypingLimit(QLineEdit* edit, int limit);
void SetStoredText(QLineEdit* edit, const QString& text);
// The selection of a list keeps its colours while another control has the focus, as the
// system's lists show it.
void KeepSelectionVisible(QWidget* list);

// Colours as the settings and the windows' layouts give them: 0x00BBGGRR.
QColor ColorFromBgr(int bgr);
int BgrFromColor(const QColor& color);

// The dialogs' background colour 0x00F8F7F5 and the system's button-face colour.
QColor DialogBackgroundColor();
QColor ButtonFaceColor();

// The dialog font "ＭＳ Ｐゴシック" at a character height in pixels; IPA P Gothic, which has its
// metrics, stands in where that face is not installed.
QFont DialogFont(int pixelSize = 20);
// "ＭＳ ゴシック", the fixed-pitch face (IPA Gothic).
QFont FixedDialogFont(int pixelSize = 20);

// Centres a window over the station window (StationAccess().MainForm); without a shown station,
// over its parent, else on the screen's centre. See CentreOver.
void CentreOverMainForm(QWidget* form);
// Centres a window over another one on show, where the window system really has that one: its
// frame when the frame reported holds the window (a window manager still framing it can report
// a frame of 1 x 1), else the window alone. Over the centre of the screen when that is not known
// (no window on show, or one off every screen). The whole window, its frame and title bar
// included, stays within the screen's available area; for a window not framed yet, a title bar
// is allowed for.
void CentreOver(QWidget* form, const QWidget* over);
// Where a window manager has a window as far as its report can be trusted: the frame when it
// holds the window and is not wider than a frame can be, else the window alone.
QRect TrustedFrameGeometry(const QWidget* window);

// Shows the wait cursor for as long as it lives, also when the work under it throws. The
// cursor is handed to the window system at once: the work blocks this thread, and no event
// loop would show it before the work is done. Only painting and the window system's own events
// are handled for that; the user's input waits.
class TWaitCursor
{
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A step that blocks this thread for a while, started by a box's OK (or a button of a window that
// stays): the boxes already closed are off the screen and every window shown is painted again
// whole, what lay under a box included, before the work starts, and the wait cursor shows until
// the work ends, also when it throws (the exception goes on to the caller). A box the caller
// shows after the step comes with the usual cursor. The user's input (a second click while the
// box closes, a key) waits until the step is over and then reaches its window as it came; no
// button is pressed in between.
void RunLongStep(const std::function<void()>& work);

// For a step whose outcome opens the next window (the lines for the print dialog, the pages for
// the preview): the wait cursor stays from this object's making until that window has been shown
// and painted, so the usual cursor never shows while the program is still busy opening it. It
// goes at the latest with this object, when the window does not open after all. A window that the
// step itself makes is named with SetNext once it exists.
class TWaitCursorUntilShown : public QObject
{
public:
    explicit TWaitCursorUntilShown(QWidget* next = nullptr);
    ~TWaitCursorUntilShown() override;
    TWaitCursorUntilShown(const TWaitCursorUntilShown&) = delete;
    TWaitCursorUntilShown& operator=(const TWaitCursorUntilShown&) = delete;

    void SetNext(QWidget* next);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restore();

    QPointer<QWidget> FNext;
    bool FRestored = false;
};

// After a change to a text was refused and the stored text put back: where the caret goes,
// the place where the refused change began (caret and changedSize as the change left them).
int CaretBeforeRefusedChange(int caret, qsizetype changedSize, qsizetype storedSize);

// A click into a date or time field selects the section clicked (hours, minutes, ...), so the
// digits typed next replace it, as in the system's pickers. Without it Qt only places the caret
// in the full section and refuses every digit typed there.
void SelectSectionOnClick(QDateTimeEdit* picker);

// The question after the data file could not be read, at start-up and when the administrator
// window's reload fails: Yes clears the data, No ends the program without writing the file.
QString DataLoadFailedQuestion();

// The error box of a data file that cannot be read as it stands (written under another cipher
// key): reason, then that the program ends. The station's start and the administrator window's
// reload say it alike.
QString ProgramEndsMessage(const QString& reason);
