// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colour box of the settings dialog: a drop-down list of named colours whose values are
// the settings record's colour values. It begins with a custom entry that opens the colour
// dialog, then lists the standard, extended and system colours and, for backgrounds, an
// entry for no colour.

#include <QComboBox>
#include <QList>
#include <QString>

namespace qn
{

struct ColorBoxEntry {
    QString name;
    qint32 value;
};

// The named entries after the custom one, in list order. withNoColor adds "なし"
// (kColorNone) after the extended colours.
QList<ColorBoxEntry> colorBoxEntries(bool withNoColor);

// The custom entry's colour before the user has picked one.
inline constexpr qint32 kCustomColorUnset = -1;

class TColorBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorBox(bool withNoColor, QWidget* parent = nullptr);

    bool hasNoColorEntry() const { return m_withNoColor; }
    static constexpr int kCustomIndex = 0;

    // The colour of the selected entry (the custom entry's colour for that one; black when
    // nothing is selected).
    qint32 selected() const;
    // Selects the entry of that value; a value the list does not name becomes the custom
    // entry's colour and the custom entry is selected.
    void setSelected(qint32 value);

    qint32 customColor() const;
    void setCustomColor(qint32 value);

signals:
    // The user picked an entry; for the custom entry after the colour dialog has closed.
    void colorSelected();

private:
    void picked(int index);

    bool m_withNoColor;
};

} // namespace qn
