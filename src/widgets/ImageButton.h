#pragma once

#include <QLabel>
#include <QString>
#include <functional>

class QEnterEvent;
class QEvent;
class QMouseEvent;
class QPaintEvent;

// The program's only kind of button: a picture that changes with the mouse. Each button has a
// base name; its pictures are the files <image folder><base name><ending> with the endings
// "_off.png" (at rest), "_over.png" (mouse over it), "_on.png" (pressed, or at rest while its
// mode or page is the selected one) and "_disable.png" (disabled, for buttons that have one).
//
// Pictures are loaded on every event and never cached; a missing file leaves the picture
// shown before. A left press and a left release inside the button emit clicked(); the release
// picture is loaded only after the click's handlers have returned (so after a modal window the
// click opened has closed again). A press that ends outside, or another mouse button, shows the
// pressed and release pictures but emits no click. A disabled button gets no press, release or
// click; entering and leaving it still change its picture. Its picture is drawn as it stands,
// also while disabled: the "_disable" picture is the disabled look, and a button without one
// keeps its normal picture.
class TImageButton : public QLabel
{
    Q_OBJECT
    // The integer a shared click handler reads to tell buttons apart.
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    enum TPictureState
    {
        Off,
        Over,
        On,
        Disable
    };

    // The picture the release shows. NoPressRelease: the button has no press and release
    // pictures at all (the station's mode buttons).
    enum TReleasePicture
    {
        ReleaseOff,
        ReleaseOver,
        NoPressRelease
    };

    explicit TImageButton(QWidget* parent = nullptr);
    explicit TImageButton(const QString& baseName, QWidget* parent = nullptr);

    // The base name in use: the rule's answer when a base-name rule is set, else the fixed name.
    QString BaseName() const;
    void SetBaseName(const QString& baseName);
    // For OK buttons whose pictures follow the dialog's input mode or output target: the rule is
    // asked again on every event.
    void SetBaseNameRule(std::function<QString()> rule);

    TReleasePicture ReleasePicture() const { return FReleasePicture; }
    void SetReleasePicture(TReleasePicture picture) { FReleasePicture = picture; }

    // While the check answers true, the resting picture (on leave) is "_on" instead of "_off".
    void SetSelectedCheck(std::function<bool()> isSelected);
    // A station mode button: "_over" on enter, "_on" or "_off" on leave by the check, no press or
    // release pictures.
    void SetModeButton(std::function<bool()> isSelected);
    // An administrator menu page button: "_over" on enter, "_on" or "_off" on leave by the check,
    // "_on" on press, "_over" on release.
    void SetPageButton(std::function<bool()> isSelected);

    // Buttons with a "_disable" picture show it on every event while they are disabled.
    bool HasDisablePicture() const { return FHasDisablePicture; }
    void SetHasDisablePicture(bool has) { FHasDisablePicture = has; }

    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    // Full path of a state picture: ImageFolder() + BaseName() + ending.
    QString StatePictureFile(TPictureState state) const;
    // Loads a state picture as it stands (no disabled rule): a missing file leaves the picture.
    // A file that exists but does not decode throws ETallyportError.
    void LoadStatePicture(TPictureState state);
    // The leave handler: the resting picture ("_on" while selected, else "_off"; "_disable"
    // while disabled for buttons that have one). A window that enables or disables a button
    // calls this so that the picture follows. A picture that does not decode is reported in the
    // program's error box once per file: every later event that meets the same file keeps the
    // picture shown before without a word.
    void ShowRestingPicture();
    // Shows a state picture as it stands (no disabled rule), a picture that does not decode
    // being reported once per file as ShowRestingPicture does: for windows that choose their
    // buttons' pictures themselves (the administrator window's menu).
    void ShowStatePicture(TPictureState state);

    static QString StateEnding(TPictureState state);

    // Where every button loads its pictures from, asked on every load. The station sets this to
    // its image folder; the default is the program folder's "img/".
    static void SetImageFolderProvider(std::function<QString()> provider);
    static QString ImageFolder();

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowPicture(TPictureState state);

    QString FBaseName;
    std::function<QString()> FBaseNameRule;
    std::function<bool()> FIsSelected;
    TReleasePicture FReleasePicture = ReleaseOff;
    bool FHasDisablePicture = false;
    bool FLeftPressed = false;
    int FTag = 0;
};
