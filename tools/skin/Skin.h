#pragma once

// The drawing tool's shared pieces: fonts, the station's colours and file output.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QString>
#include <stdexcept>

namespace skin {

// Family names as fontconfig reports them for fonts-mplus and fonts-ipafont-gothic.
inline const QString kStationFamily = QStringLiteral("M PLUS 2");
inline const QString kDialogFamily = QStringLiteral("IPAPGothic");

// Station colours (the window's 0x00BBGGRR values turned into RGB).
inline const QColor kStationBack{0x34, 0x43, 0x7E};  // window background 0x7E4334
inline const QColor kMessagePanel{0x17, 0x18, 0x4B}; // message panel 0x4B1817
inline const QColor kPanel{0x2A, 0x37, 0x68};        // clock panel, a shade darker
inline const QColor kPanelLine{0x4E, 0x5F, 0xA0};
inline const QColor kTextLight{0xF4, 0xF6, 0xFC};
inline const QColor kTextMuted{0xB4, 0xBE, 0xE2};
inline const QColor kEntryAccent{0x22, 0xA3, 0x6F}; // entry mode
inline const QColor kExitAccent{0xE2, 0x78, 0x32};  // exit mode

class SkinError : public std::runtime_error
{
public:
    explicit SkinError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Fonts with hinting off, so that the pictures do not depend on the hinting engine.
QFont StationFont(qreal pixelSize, QFont::Weight weight = QFont::Bold);
QFont DialogFont(qreal pixelSize);

// A fully transparent picture of the given size.
QImage NewImage(int width, int height);
// Writes a PNG; throws SkinError when it cannot.
void SavePng(const QImage& image, const QDir& dir, const QString& fileName);
// Throws SkinError when a font family that the pictures need is not installed.
void RequireFonts();

void DrawGlyphs(const QDir& imgDir);
void DrawStation(const QDir& imgDir);
void DrawAdmin(const QDir& imgDir);
void DrawOutput(const QDir& imgDir);
void WriteSounds(const QDir& soundDir);

} // namespace skin
