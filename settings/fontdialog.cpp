// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/fontdialog.h"

#include "edit/fontcolor.h"
#include "platform/seams.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace qn
{

namespace
{

// The numbers are Windows character sets; charsetName looks names up here, and fillCharsets adds
// combo items by number. Turkish, Baltic, central European, OEM and 1 never come from
// charsetOfWritingSystem, so they reach the combo only as the starting font's character set or as
// the fallback.
constexpr CharsetName kCharsets[] = {
    {0, "欧文"},         {1, "既定"},         {2, "シンボル"},     {128, "日本語"},
    {129, "ハングル"},   {134, "簡体中国語"}, {136, "繁体中国語"}, {161, "ギリシャ語"},
    {162, "トルコ語"},   {163, "ベトナム語"}, {177, "ヘブライ語"}, {178, "アラビア語"},
    {186, "バルト言語"}, {204, "キリル言語"}, {222, "タイ語"},     {238, "中欧言語"},
    {255, "OEM/DOS"},
};

// Bold in bit 0, italic in bit 1; the rows in the order Windows lists them.
constexpr int kBold = 1;
constexpr int kItalic = 2;
const char* const kStyleNames[] = {"標準", "太字", "斜体", "太字 斜体"};
// Row order of the style list, as bit values: regular, italic, bold, bold italic. kStyleNames is
// indexed by the bits themselves, so kStyleNames[kItalic] is "斜体" although italic is the second
// row.
constexpr int kStyleOrder[] = {0, kItalic, kBold, kBold | kItalic};

// Offered for smoothly scalable families and for families that report no point sizes of their own.
constexpr int kScalableSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

const char kSampleText[] = "Aaあぁアァ亜宇";

int bitsOf(const FontSpec& f)
{
    // Bold italic gives 3. That value indexes has[] in fillStyles and is compared with the data of
    // the style rows.
    return (f.bold ? kBold : 0) | (f.italic ? kItalic : 0);
}

// The point size a font shows: its size, else the size its pixel height stands for, else the
// application's.
int pointsOf(const FontSpec& f)
{
    if (f.size > 0) return f.size;
    // The height is taken as pixels at 96 dpi, and either sign is accepted. A height of -16 gives
    // 16 * 72 / 96 = 12 points. The floor of 1 keeps a height of -1 (0.75 points) from becoming 0.
    if (f.height != 0) return std::max(1, int(std::lround(std::abs(f.height) * 72.0 / 96.0)));
    const qreal app = QApplication::font().pointSizeF();
    // Falls back to 9 when the application font has no point size, as when it is sized in pixels
    // and pointSizeF returns -1.
    return app > 0 ? int(std::lround(app)) : 9;
}

} // namespace

std::span<const CharsetName> charsetNames()
{
    // A view of the static table, valid for the whole run.
    return kCharsets;
}

QString charsetName(int charset)
{
    for (const CharsetName& c : kCharsets)
        if (c.charset == charset) return QString::fromUtf8(c.name);
    // A number missing from the table, such as 130, shows as "(130)".
    return QStringLiteral("(%1)").arg(charset);
}

int charsetOfWritingSystem(QFontDatabase::WritingSystem ws)
{
    switch (ws) {
    case QFontDatabase::Latin:
        return 0;
    case QFontDatabase::Symbol:
        return 2;
    case QFontDatabase::Japanese:
        return 128;
    case QFontDatabase::Korean:
        return 129;
    case QFontDatabase::SimplifiedChinese:
        return 134;
    case QFontDatabase::TraditionalChinese:
        return 136;
    case QFontDatabase::Greek:
        return 161;
    case QFontDatabase::Vietnamese:
        return 163;
    case QFontDatabase::Hebrew:
        return 177;
    case QFontDatabase::Arabic:
        return 178;
    case QFontDatabase::Cyrillic:
        return 204;
    case QFontDatabase::Thai:
        return 222;
    default:
        // fillCharsets drops writing systems that come back as -1.
        return -1;
    }
}

int fontHeightOfPoints(int points)
{
    // Adding 36, half of 72, makes the integer division round half up. 12 points gives (1152 + 36)
    // / 72 = 16, so -16. 10 points gives 996 / 72 = 13, so -13.
    return -((points * 96 + 36) / 72);
}

TFontDialog::TFontDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("フォント"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    FaceEdit = new QLineEdit(this);
    FaceList = new QListWidget(this);
    StyleList = new QListWidget(this);
    SizeEdit = new QLineEdit(this);
    SizeList = new QListWidget(this);
    CharsetCombo = new QComboBox(this);
    Sample = new QLabel(QString::fromUtf8(kSampleText), this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    // Enter in any edit presses OK, which goes through the checks in accept().
    OKBtn->setDefault(true);

    auto* faceLabel = new QLabel(QStringLiteral("フォント名(&F):"), this);
    auto* styleLabel = new QLabel(QStringLiteral("スタイル(&Y):"), this);
    auto* sizeLabel = new QLabel(QStringLiteral("サイズ(&S):"), this);
    auto* charsetLabel = new QLabel(QStringLiteral("文字セット(&R):"), this);
    // The mnemonics move focus to the buddies. Style has no edit, so its label focuses the list.
    faceLabel->setBuddy(FaceEdit);
    styleLabel->setBuddy(StyleList);
    sizeLabel->setBuddy(SizeEdit);
    charsetLabel->setBuddy(CharsetCombo);

    FaceList->setFixedWidth(200);
    FaceEdit->setFixedWidth(200);
    StyleList->setFixedWidth(110);
    SizeList->setFixedWidth(64);
    SizeEdit->setFixedWidth(64);
    FaceList->setMinimumHeight(150);

    auto* sampleBox = new QGroupBox(QStringLiteral("サンプル"), this);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    Sample->setAlignment(Qt::AlignCenter);
    Sample->setMinimumHeight(56);
    sampleLayout->addWidget(Sample);

    // Columns: 0 holds the faces, 1 the styles, sample and character set, 2 the sizes, and 3 the
    // buttons.
    auto* grid = new QGridLayout(this);
    grid->addWidget(faceLabel, 0, 0);
    grid->addWidget(styleLabel, 0, 1);
    grid->addWidget(sizeLabel, 0, 2);
    grid->addWidget(FaceEdit, 1, 0);
    grid->addWidget(StyleList, 1, 1, 2, 1);
    grid->addWidget(SizeEdit, 1, 2);
    grid->addWidget(FaceList, 2, 0, 4, 1);
    grid->addWidget(SizeList, 2, 2);
    grid->addWidget(sampleBox, 3, 1, 1, 2);
    grid->addWidget(charsetLabel, 4, 1, 1, 2);
    grid->addWidget(CharsetCombo, 5, 1, 1, 2, Qt::AlignTop);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 3, 5, 1);

    // FaceList row i is always m_families[i]. The face-edit handler and setFontSpec rely on this
    // when they select rows by index into m_families.
    m_families = QFontDatabase::families();
    FaceList->addItems(m_families);

    connect(OKBtn, &QPushButton::clicked, this, &TFontDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TFontDialog::reject);
    connect(FaceList, &QListWidget::currentTextChanged, this, [this](const QString& family) {
        // An empty current text leaves the edit and the other lists as they are.
        if (family.isEmpty()) return;
        // A typed name that differs only in case keeps the user's spelling instead of being
        // overwritten.
        if (FaceEdit->text().compare(family, Qt::CaseInsensitive) != 0) FaceEdit->setText(family);
        faceChosen();
    });
    // Typing a face walks the list to the first family it begins, as Windows does.
    connect(FaceEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Empty text matches nothing, so the list keeps its row. The list's signals are blocked so
        // the edit is not replaced by the full family name while the user is still typing.
        // faceChosen runs even when nothing matched.
        for (int i = 0; i < m_families.size(); ++i) {
            if (!text.isEmpty() && m_families[i].startsWith(text, Qt::CaseInsensitive)) {
                const QSignalBlocker block(FaceList);
                FaceList->setCurrentRow(i);
                FaceList->scrollToItem(FaceList->item(i), QAbstractItemView::PositionAtTop);
                break;
            }
        }
        faceChosen();
    });
    // Style and character-set changes only repaint the sample; they never rebuild the other lists.
    connect(StyleList, &QListWidget::currentRowChanged, this, [this] { updateSample(); });
    connect(SizeList, &QListWidget::currentTextChanged, this, [this](const QString& size) {
        // A picked size is copied into the edit, because fontSpec and accept read the size from
        // the edit only.
        if (!size.isEmpty() && SizeEdit->text() != size) SizeEdit->setText(size);
        updateSample();
    });
    connect(SizeEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // A typed size selects its exact list entry, or clears the selection for an unlisted size
        // such as "13". The list is blocked so its handler does not write back into the edit.
        const auto found = SizeList->findItems(text, Qt::MatchExactly);
        const QSignalBlocker block(SizeList);
        SizeList->setCurrentItem(found.isEmpty() ? nullptr : found.first());
        updateSample();
    });
    connect(CharsetCombo, &QComboBox::currentIndexChanged, this, [this] { updateSample(); });
}

void TFontDialog::setFontSpec(const FontSpec& font)
{
    // fontSpec starts from m_start, so fields this dialog never edits keep the starting font's
    // values.
    m_start = font;
    // These are the texts shown at the start. fontSpec, fillStyles and fillCharsets compare the
    // edits against them to tell untouched fields from changed ones.
    m_shownName = font.name.isEmpty() ? QApplication::font().family() : font.name;
    m_shownSize = QString::number(pointsOf(font));

    FaceEdit->setText(m_shownName);
    {
        const QSignalBlocker block(FaceList);
        // An exact match wins. Otherwise the first case-insensitive match is used. If neither
        // exists the row is -1 and no family is current.
        const int row = m_families.indexOf(m_shownName, 0);
        int found = -1;
        for (int i = 0; i < m_families.size() && found < 0; ++i)
            if (m_families[i].compare(m_shownName, Qt::CaseInsensitive) == 0) found = i;
        FaceList->setCurrentRow(row >= 0 ? row : found);
        if (FaceList->currentItem())
            FaceList->scrollToItem(FaceList->currentItem(), QAbstractItemView::PositionAtTop);
        else
            FaceList->clearSelection();
    }
    // The style rows must exist before one can be chosen. Because the face edit now equals
    // m_shownName, fillStyles always includes the starting style, so this loop finds it. The loop
    // is needed on a repeated call, where fillStyles would have kept the previously shown style
    // instead.
    fillStyles();
    {
        const QSignalBlocker block(StyleList);
        for (int i = 0; i < StyleList->count(); ++i)
            if (StyleList->item(i)->data(Qt::UserRole).toInt() == bitsOf(font))
                StyleList->setCurrentRow(i);
    }
    // Set before fillSizes, which selects the list entry equal to the edit text.
    SizeEdit->setText(m_shownSize);
    fillSizes();
    fillCharsets();
    {
        const QSignalBlocker block(CharsetCombo);
        // fillCharsets prepended the starting character set because the face is untouched, so
        // findData finds it here.
        CharsetCombo->setCurrentIndex(CharsetCombo->findData(font.charset));
    }
    updateSample();
}

// The installed family that the face in the edit stands for.
QString TFontDialog::effectiveFamily() const
{
    // An installed family matched without case is returned in its installed spelling. Any other
    // name goes through toQFont together with the starting font's fields, and QFont's family() of
    // the result is used.
    for (const QString& f : m_families)
        if (f.compare(FaceEdit->text(), Qt::CaseInsensitive) == 0) return f;
    FontSpec probe = m_start;
    probe.name = FaceEdit->text();
    return toQFont(probe).family();
}

void TFontDialog::faceChosen()
{
    // Each list is rebuilt from effectiveFamily. updateSample comes last because it reads all
    // three lists.
    fillStyles();
    fillSizes();
    fillCharsets();
    updateSample();
}

// Only the styles the face really has, plus the starting font's own style so that it can be
// kept.
void TFontDialog::fillStyles()
{
    // The current style carries over to a new face. Before the first fill, the starting font's
    // style is used.
    const int keep = StyleList->currentItem() ? StyleList->currentItem()->data(Qt::UserRole).toInt()
                                              : bitsOf(m_start);
    const QString family = effectiveFamily();
    bool has[4] = {false, false, false, false};
    for (const QString& style : QFontDatabase::styles(family)) {
        // A style counts as bold at DemiBold weight or heavier. A family with Regular, Bold and
        // Italic sets has[0], has[1] and has[2], so it gets no bold italic row.
        const int bits = (QFontDatabase::weight(family, style) >= QFont::DemiBold ? kBold : 0) |
                         (QFontDatabase::italic(family, style) ? kItalic : 0);
        has[bits] = true;
    }
    // A family that reports no styles, such as a name that is not installed, still gets the
    // regular row.
    if (!has[0] && !has[1] && !has[2] && !has[3]) has[0] = true;
    // While the face text is exactly the starting name, the starting style is offered even if the
    // face lacks it, so the style is not lost.
    if (FaceEdit->text() == m_shownName) has[bitsOf(m_start)] = true;

    const QSignalBlocker block(StyleList);
    StyleList->clear();
    // Row 0 is selected when the kept style is not among the rows.
    int select = 0;
    for (int i = 0; i < 4; ++i) {
        const int bits = kStyleOrder[i];
        if (!has[bits]) continue;
        auto* item = new QListWidgetItem(QString::fromUtf8(kStyleNames[bits]), StyleList);
        item->setData(Qt::UserRole, bits);
        if (bits == keep) select = StyleList->count() - 1;
    }
    StyleList->setCurrentRow(select);
}

void TFontDialog::fillSizes()
{
    const QString family = effectiveFamily();
    QList<int> sizes;
    // Bitmap families list their own sizes. Scalable families, and families that report none, get
    // the standard list.
    if (QFontDatabase::isSmoothlyScalable(family) || QFontDatabase::pointSizes(family).isEmpty())
        sizes = QList<int>(std::begin(kScalableSizes), std::end(kScalableSizes));
    else
        sizes = QFontDatabase::pointSizes(family);

    const QSignalBlocker block(SizeList);
    SizeList->clear();
    for (int s : sizes)
        SizeList->addItem(QString::number(s));
    // A size not in the list leaves no current row, while the edit keeps the typed text.
    const auto found = SizeList->findItems(SizeEdit->text(), Qt::MatchExactly);
    SizeList->setCurrentItem(found.isEmpty() ? nullptr : found.first());
}

// The character sets of the face's writing systems; the one in use stays when the face has
// it, else Japanese when it has that, else the first.
void TFontDialog::fillCharsets()
{
    // Once the combo has a current item, its character set carries over to the new face. Before
    // that, the starting font's character set is used.
    const int keep =
        CharsetCombo->currentIndex() >= 0 ? CharsetCombo->currentData().toInt() : m_start.charset;
    QList<int> sets;
    for (QFontDatabase::WritingSystem ws : QFontDatabase::writingSystems(effectiveFamily())) {
        const int cs = charsetOfWritingSystem(ws);
        // The sets keep the order of writingSystems, with each number added once.
        if (cs >= 0 && !sets.contains(cs)) sets << cs;
    }
    // Put first while the face is untouched, so the starting character set stays selectable.
    if (FaceEdit->text() == m_shownName && !sets.contains(m_start.charset))
        sets.prepend(m_start.charset);
    // A face with no mapped writing system still offers 1.
    if (sets.isEmpty()) sets << 1;

    const QSignalBlocker block(CharsetCombo);
    CharsetCombo->clear();
    for (int cs : sets)
        CharsetCombo->addItem(charsetName(cs), cs);
    int index = CharsetCombo->findData(keep);
    // Example: keep is 0 and the face offers only 128 and 134. findData(0) returns -1, so 128 is
    // selected. With no 128 either, std::max picks row 0.
    if (index < 0) index = CharsetCombo->findData(128);
    CharsetCombo->setCurrentIndex(std::max(index, 0));
}

int TFontDialog::styleBits() const
{
    return StyleList->currentItem() ? StyleList->currentItem()->data(Qt::UserRole).toInt()
                                    : bitsOf(m_start);
}

void TFontDialog::updateSample()
{
    // The sample is built through fontSpec, so it shows exactly the font OK would return.
    FontSpec f = fontSpec();
    Sample->setFont(toQFont(f));
}

FontSpec TFontDialog::fontSpec() const
{
    FontSpec f = m_start;
    const QString face = FaceEdit->text().trimmed();
    // When the face was changed, the name becomes the installed spelling, and pitch becomes 2 for
    // a fixed-pitch family and 1 otherwise.
    if (face != m_shownName) {
        f.name = effectiveFamily();
        f.pitch = QFontDatabase::isFixedPitch(f.name) ? 2 : 1;
    }
    bool ok = false;
    const int size = SizeEdit->text().trimmed().toInt(&ok);
    // The size changes only if it parses, differs from the shown text and lies in range. Typing
    // "12" over "9" gives size 12 and height -16. Typing "0" leaves the starting size, and
    // accept() refuses it.
    if (ok && SizeEdit->text().trimmed() != m_shownSize && size >= kMinFontPoints &&
        size <= kMaxFontPoints) {
        f.size = size;
        f.height = fontHeightOfPoints(size);
    }
    // The bits become bools; bits 3 sets both bold and italic.
    const int bits = styleBits();
    f.bold = bits & kBold;
    f.italic = bits & kItalic;
    // With no current item, the starting character set stays.
    if (CharsetCombo->currentIndex() >= 0) f.charset = CharsetCombo->currentData().toInt();
    return f;
}

void TFontDialog::accept()
{
    const QString face = FaceEdit->text().trimmed();
    // A face is accepted if it is exactly the starting name, even when that face is not installed,
    // or if it matches an installed family without case. An empty face is never accepted.
    bool known = !face.isEmpty() && face == m_shownName;
    for (int i = 0; i < m_families.size() && !known; ++i)
        known = m_families[i].compare(face, Qt::CaseInsensitive) == 0;
    if (!known) {
        MessageBox(QStringLiteral("この名前のフォントはありません。\n"
                                  "フォント名の一覧からフォントを選んでください。"),
                   kCaptionWarning);
        FaceEdit->setFocus();
        return;
    }
    bool ok = false;
    const int size = SizeEdit->text().trimmed().toInt(&ok);
    // toInt fails on empty or non-numeric text, which is refused here just like an out-of-range
    // number.
    if (!ok || size < kMinFontPoints || size > kMaxFontPoints) {
        MessageBox(QStringLiteral("サイズは %1 から %2 までの数値で指定してください。")
                       .arg(kMinFontPoints)
                       .arg(kMaxFontPoints),
                   kCaptionWarning);
        SizeEdit->setFocus();
        return;
    }
    // The dialog closes with Accepted only here, after both checks have passed.
    QDialog::accept();
}

bool ChooseFont(FontSpec& font, QWidget* parent)
{
    // setFontSpec must run before RunModal, because the lists and fontSpec depend on m_start,
    // m_shownName and m_shownSize.
    TFontDialog dialog(parent);
    dialog.setFontSpec(font);
    if (RunModal(dialog) != QDialog::Accepted) return false;
    // Read after the modal loop ends, while the dialog object is still alive.
    font = dialog.fontSpec();
    return true;
}

} // namespace qn
