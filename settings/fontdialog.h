// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The font chooser of the settings and page settings dialogs: face, style, size and character
// set, as the Windows font dialog offers them without colour, effects or simulated styles.
// The colour, underline and strike-out of the font it starts with stay as they are.

#include "core/settings.h"

#include <QDialog>
#include <QFontDatabase>
#include <span>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qn
{

// Windows character-set numbers and their names in the chooser.
struct CharsetName {
    int charset;
    const char* name; // UTF-8
};
std::span<const CharsetName> charsetNames();
// The name of a character set, or its number in brackets for one without a name.
QString charsetName(int charset);
// The character set that stands for a writing system, or -1 when none does.
int charsetOfWritingSystem(QFontDatabase::WritingSystem ws);
// Windows' font height for a point size on a 96 dpi screen: minus the size in pixels,
// rounded half up.
int fontHeightOfPoints(int points);

inline constexpr int kMinFontPoints = 1;
inline constexpr int kMaxFontPoints = 1638;

class TFontDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFontDialog(QWidget* parent = nullptr);

    void setFontSpec(const FontSpec& font);
    // The font as chosen. Parts the user did not touch keep the starting font's values,
    // so a face that is not installed ("ＭＳ ゴシック") survives a change of size.
    FontSpec fontSpec() const;

    // Refuses an unknown face or a size out of range with a warning; else closes with OK.
    void accept() override;

    QLineEdit* FaceEdit;
    QListWidget* FaceList;
    QListWidget* StyleList; // rows carry bold in bit 0 and italic in bit 1 of their data
    QLineEdit* SizeEdit;
    QListWidget* SizeList;
    QComboBox* CharsetCombo; // items carry the character set
    QLabel* Sample;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    QString effectiveFamily() const;
    void faceChosen();
    void fillStyles();
    void fillSizes();
    void fillCharsets();
    void updateSample();
    int styleBits() const;

    FontSpec m_start;
    QString m_shownName;
    QString m_shownSize;
    QStringList m_families;
};

// Runs the chooser through RunModal starting at font. OK writes the chosen font into font
// and returns true; Cancel returns false and leaves font as it was.
bool ChooseFont(FontSpec& font, QWidget* parent);

} // namespace qn
