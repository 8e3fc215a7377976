#pragma once

// Guards for the seams of the widgets layer (see TestGuards.h for the rules they follow).

#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"
#include "widgets/StationAccess.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// Answers every message box, file dialog and colour dialog in place of the user while it lives
// and records what was shown, so a test asserts on the texts and never waits on a modal window.
// Questions are answered from a queue, then by DefaultAnswer(), unless a lambda answers them;
// file and colour dialogs return the queued choices, then Cancel, unless a lambda chooses.
// Guards nest: the answers in force before come back when the inner guard goes.
class DialogGuard
{
public:
    DialogGuard()
    {
        FOldMessageHandler = SetMessageBoxHandler([this](const TMessageRequest& request) {
            FMessages.append(request);
            if (FAnswerWith)
                return FAnswerWith(request);
            if (request.kind != TMessageKind::Question)
                return true;
            return FAnswers.isEmpty() ? FDefaultAnswer : FAnswers.takeFirst();
        });
        FOldFileHandler = SetFileDialogHandler([this](const TFileDialogRequest& request) {
            FFileDialogs.append(request);
            if (FChooseWith)
                return FChooseWith(request);
            return FFiles.isEmpty() ? QString() : FFiles.takeFirst();
        });
        FOldColorHandler = SetColorDialogHandler([this](const TColorDialogRequest& request) {
            FColorDialogs.append(request);
            if (FChooseColorWith)
                return FChooseColorWith(request);
            return FColors.isEmpty() ? QColor() : FColors.takeFirst();
        });
    }
    ~DialogGuard()
    {
        SetMessageBoxHandler(std::move(FOldMessageHandler));
        SetFileDialogHandler(std::move(FOldFileHandler));
        SetColorDialogHandler(std::move(FOldColorHandler));
    }
    DialogGuard(const DialogGuard&) = delete;
    DialogGuard& operator=(const DialogGuard&) = delete;

    // Answers to the next questions, in order; once used up, DefaultAnswer() answers.
    void QueueAnswers(const QList<bool>& answers) { FAnswers += answers; }
    bool DefaultAnswer() const { return FDefaultAnswer; }
    void SetDefaultAnswer(bool yes) { FDefaultAnswer = yes; }
    // Every box goes to `answer` instead (its result counts for questions only); an empty
    // function goes back to the queue.
    void AnswerWith(TMessageHandler answer) { FAnswerWith = std::move(answer); }

    // Paths that the next file dialogs return, in order; once used up, they are cancelled.
    void QueueFiles(const QStringList& paths) { FFiles += paths; }
    // Every file dialog goes to `choose` instead (empty result: Cancel).
    void ChooseFilesWith(TFileDialogHandler choose) { FChooseWith = std::move(choose); }

    // Colours that the next colour dialogs return, in order (an invalid colour cancels); once
    // used up, they are cancelled.
    void QueueColors(const QList<QColor>& colors) { FColors += colors; }
    // Every colour dialog goes to `choose` instead (invalid result: Cancel).
    void ChooseColorsWith(TColorDialogHandler choose) { FChooseColorWith = std::move(choose); }

    const QList<TMessageRequest>& Messages() const { return FMessages; }
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const TMessageRequest& m : FMessages)
            texts.append(m.text);
        return texts;
    }
    const QList<TFileDialogRequest>& FileDialogs() const { return FFileDialogs; }
    const QList<TColorDialogRequest>& ColorDialogs() const { return FColorDialogs; }
    void Clear()
    {
        FMessages.clear();
        FFileDialogs.clear();
        FColorDialogs.clear();
    }

private:
    TMessageHandler FOldMessageHandler;
    TFileDialogHandler FOldFileHandler;
    TMessageHandler FAnswerWith;
    TFileDialogHandler FChooseWith;
    TColorDialogHandler FOldColorHandler;
    TColorDialogHandler FChooseColorWith;
    QList<bool> FAnswers;
    bool FDefaultAnswer = true;
    QStringList FFiles;
    QList<TMessageRequest> FMessages;
    QList<TFileDialogRequest> FFileDialogs;
    QList<QColor> FColors;
    QList<TColorDialogRequest> FColorDialogs;
};

// Where every TImageButton loads its pictures from; the program folder's "img/" again when the
// guard goes.
class ImageFolderGuard
{
public:
    explicit ImageFolderGuard(const QString& folder) { Set(folder); }
    ~ImageFolderGuard() { TImageButton::SetImageFolderProvider({}); }
    ImageFolderGuard(const ImageFolderGuard&) = delete;
    ImageFolderGuard& operator=(const ImageFolderGuard&) = delete;

    void Set(const QString& folder)
    {
        TImageButton::SetImageFolderProvider([folder] { return folder; });
    }
    // The default, the program folder's "img/", while the guard still lives.
    void UseProgramFolder() { TImageButton::SetImageFolderProvider({}); }
};

// Whether the windows that follow the station's backdrop are kept on top; none are once the
// guard goes.
class TopMostSourceGuard
{
public:
    explicit TopMostSourceGuard(std::function<bool()> isBackColor = {}) { Set(std::move(isBackColor)); }
    ~TopMostSourceGuard() { SetTopMostSource({}); }
    TopMostSourceGuard(const TopMostSourceGuard&) = delete;
    TopMostSourceGuard& operator=(const TopMostSourceGuard&) = delete;

    void Set(std::function<bool()> isBackColor) { SetTopMostSource(std::move(isBackColor)); }
};

// What the windows below the station see of it (its window, paths, reader flag and sounds,
// StationAccess()): the given functions while the guard lives; what was registered before is
// back when it goes.
class StationAccessGuard
{
public:
    explicit StationAccessGuard(TStationAccess access) : FOld(SetStationAccess(std::move(access))) {}
    ~StationAccessGuard() { SetStationAccess(std::move(FOld)); }
    StationAccessGuard(const StationAccessGuard&) = delete;
    StationAccessGuard& operator=(const StationAccessGuard&) = delete;

private:
    TStationAccess FOld;
};
