// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/searchengines.h"
#include "web/shellopen.h"
#include "web/websearch.h"

#include "app/mainform.h"
#include "app/startup.h"
#include "core/pzconv.h"
#include "edit/synedit.h"
#include "edit/urihighlighter.h"
#include "platform/cp932.h"
#include "platform/seams.h"
#include "platform/shell.h"
#include "settings/apply.h"
#include "store/datamodule.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace qn::test;

namespace
{

using namespace qn;

const QByteArray kHiraganaA = "\x82\xa0"; // あ in code page 932

// Records launches and message boxes instead of starting programs and showing boxes.
class Recorder
{
public:
    // The launch handler appends each request to launches and returns launchSucceeds as the
    // launch's result. A false value makes every launch fail at once, which the no-handler tests
    // use. The lambda captures this, so the Recorder must outlive any launch made while it is
    // installed.
    explicit Recorder(bool launchSucceeds = true)
        : m_launch(setLaunchHandler, [this, launchSucceeds](const Launch& l) {
              launches.push_back(l);
              return launchSucceeds;
          })
    {
    }
    // The one argument xdg-open was given, or an empty string when it was not started once.
    QString openedUrl() const
    {
        if (launches.size() != 1 || launches[0].kind != Launch::Open ||
            launches[0].arguments.size() != 1)
            return {};
        return launches[0].arguments[0];
    }

    // Every launch request, in the order it was made.
    std::vector<Launch> launches;

private:
    qn::test::BoxRecorder m_recorder;
    qn::test::SeamGuard<LaunchHandler> m_launch;

public:
    // Declared after m_recorder, so it binds to a list that already exists; it lets tests read the
    // message boxes directly.
    std::vector<MessageBoxRequest>& boxes = m_recorder.boxes;
};

// A converter set up as the settings would set it for a kana conversion type. The URL cases use 0
// (kept), 1 (merged) and 2 (one by one).
TPzConv converterFor(int kanaConvType)
{
    TPzConv conv;
    applyKanaConvType(conv, kanaConvType);
    return conv;
}

// The scheme plus the endpoint's host, to which the expected paths are appended.
QByteArray host(Endpoint e)
{
    return QByteArray("http://") + endpointHost(e);
}

// ---- EscapeQuery ----

struct EscapeCase {
    const char* name;
    QByteArray in;
    QByteArray out;
};

// Letters, digits and !$'()*-.@_ pass through unchanged, and a blank becomes +. Every other byte
// becomes % and two upper-case hex digits. Bytes are handled one at a time whatever their
// encoding, so UTF-8 and EUC-JP input escape the same way.
TEST(EscapeQuery, EachByteClass)
{
    const std::vector<EscapeCase> cases = {
        {"empty", "", ""},
        {"letters and digits", "AZaz09Quell2", "AZaz09Quell2"},
        {"punctuation kept", "!$'()*-.@_", "!$'()*-.@_"},
        {"blank", "a b", "a+b"},
        {"slash", "x/y", "x%2Fy"},
        {"punctuation escaped", "\"#%&+,/:;<=>?[\\]^`{|}~",
         "%22%23%25%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%5B%5C%5D%5E%60%7B%7C%7D%7E"},
        {"controls and DEL", QByteArray("\x00\x09\x0d\x0a\x1f\x7f", 6), "%00%09%0D%0A%1F%7F"},
        {"high bytes upper-case hex", "\x80\xab\xff", "%80%AB%FF"},
        {"hiragana in UTF-8", "\xe3\x81\x82", "%E3%81%82"},
        {"hiragana in EUC-JP", "\xa4\xa2", "%A4%A2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapeQuery(c.in), c.out);
    }
}

// Every byte value goes through once. Each byte becomes at most three characters, which bounds the
// size. Turning + back into a blank and then percent-decoding restores the input. This works
// because a literal + is always written as %2B, so every + in the output came from a blank.
TEST(EscapeQuery, EveryByteSurvivesAndOnlySafeCharactersComeOut)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QByteArray escaped = EscapeQuery(all);
    EXPECT_LE(escaped.size(), 3 * all.size());
    const QRegularExpression shape(QStringLiteral("^([A-Za-z0-9!$'()*\\-.@_+]|%[0-9A-F]{2})*$"));
    EXPECT_TRUE(shape.match(QString::fromLatin1(escaped)).hasMatch());
    QByteArray back = escaped;
    back.replace('+', ' ');
    EXPECT_EQ(QByteArray::fromPercentEncoding(back), all);
}

// ---- URLs ----

struct UrlCase {
    const char* name;
    int row;
    int kanaConvType;
    QByteArray selection;
    QByteArray url;
};

// The case names give each row's kind. A UTF-8 row converts the selection to UTF-8 and escapes it.
// A raw row puts the bytes in unescaped, including &, # and line breaks. An EUC row converts to
// EUC-JP using the converter's kana handling. A URL row appends the selection as it is. Some rows
// add fixed text after the query.
TEST(SearchUrl, BuiltByteForByte)
{
    // The selection is あ, a blank and a, in code page 932.
    const QByteArray aBlankA = kHiraganaA + " a";
    const QByteArray gaHalf = "\xb6\xde"; // ｶﾞ
    const std::vector<UrlCase> cases = {
        {"utf-8 row", 3, 0, aBlankA,
         host(Endpoint::YahooJapanWeb) + "/bin/search?p=%E3%81%82+a&ei=UTF-8&fr=sfp_as&meta=vc%3D"},
        {"raw row keeps the bytes and the blank", 0, 0, aBlankA,
         host(Endpoint::GoogleWeb) +
             "/search?num=50&lr=lang_ja&ie=Shift_JIS&oe=Shift_JIS&q=\x82\xa0 a"},
        {"raw row keeps & # and line breaks", 9, 0, "a&b#c\r\nd",
         host(Endpoint::GooDictionary) + "/search.php?MT=a&b#c\r\nd&kind=jn"},
        {"euc row, kana merged", 38, 1, gaHalf,
         host(Endpoint::HatenaDiary) + "/search?word=%A5%AC"},
        {"euc row, kana one by one", 38, 2, gaHalf,
         host(Endpoint::HatenaDiary) + "/search?word=%A5%AB%A1%AB"},
        {"euc row, kana kept", 38, 0, gaHalf,
         host(Endpoint::HatenaDiary) + "/search?word=%8E%B6%8E%DE"},
        {"euc row with kanji", 13, 0, "\x8a\xbf", // 漢
         host(Endpoint::InfoseekKanji) + "/?sc=1&se=on&lp=0&gr=kj&sv=KJ&qt=%B4%C1&qty=&qtb=&qtk=0"},
        {"utf-8 row with a line break", 37, 0, "a\r\nb",
         host(Endpoint::WikipediaJa) + "/w/wiki.phtml?search=a%0D%0Ab"},
        {"url row", 30, 0, "http://example.com/x?y=1",
         host(Endpoint::InternetArchive) + "/web/*/http://example.com/x?y=1"},
        {"meta search", 8, 0, "q",
         host(Endpoint::MetaSearch) +
             "/search.cgi?q=q&dm=&speed=s&max=1000&view=d&comment=v&tw=t&aaacafe=1&alltheweb=1"
             "&altavista=1&goo=1&infoseek=1&naver=1&tocc=1&yahoo=1&excite=1&fresheye=1"
             "&openfind=1"},
        {"text after the query", 32, 0, "7203",
         host(Endpoint::YahooJapanStocks) + "/q?s=7203&d=1y"},
    };
    // Rows are looked up by their position in searchEngineTable, so each case's row number ties it
    // to the table's order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(searchUrl(searchEngineTable()[size_t(c.row)], c.selection,
                            converterFor(c.kanaConvType)),
                  c.url);
    }
}

// Every endpoint must be used by at least one row, since the set's size equals Endpoint::Count.
// Labels must be unique, hosts must be lower-case dotted names, and each path must start with a
// slash.
TEST(SearchEngineTable, EveryRowMakesAnHttpUrl)
{
    const auto& table = searchEngineTable();
    std::set<Endpoint> used;
    std::set<QString> labels;
    const QRegularExpression hostName(QStringLiteral("^[a-z0-9-]+(\\.[a-z0-9-]+)+$"));
    for (const SearchEngine& e : table) {
        SCOPED_TRACE(e.label);
        used.insert(e.endpoint);
        labels.insert(QString::fromUtf8(e.label));
        EXPECT_TRUE(hostName.match(QString::fromLatin1(endpointHost(e.endpoint))).hasMatch());
        EXPECT_EQ(e.beforeQuery[0], '/');
    }
    EXPECT_EQ(used.size(), size_t(Endpoint::Count));
    EXPECT_EQ(labels.size(), table.size());
}

// ---- engine actions ----

TEST(EngineActions, NamesRowsAndSubmenuOrder)
{
    // The parent owns the created actions, which are looked up again later by object name through
    // findChild.
    QObject parent;
    std::vector<int> ran;
    // The callback receives the table row of the triggered action and records it.
    const QList<QAction*> actions =
        createEngineActions(&parent, [&ran](int row) { ran.push_back(row); });
    // 40 actions are made. One of them is hidden, as checked below, so the visible ones line up
    // with the table's rows.
    ASSERT_EQ(actions.size(), 40);

    QMenu popup;
    // The submenu must be appended as the popup's last item.
    QMenu* sub = addEngineSubmenu(popup, actions);
    EXPECT_EQ(sub->title(), QStringLiteral("検索エンジンを指定してWeb検索"));
    EXPECT_EQ(popup.actions().last()->menu(), sub);

    // The visible items are the table's labels in its order; each runs its own row.
    QStringList visible;
    std::vector<int> expectedRows;
    // Only visible items are triggered. Each must report the next row, 0, 1, 2 and so on, so the
    // visible order is the table's order.
    for (QAction* a : sub->actions()) {
        EXPECT_EQ(a->property("category").toString(), kEngineActionCategory);
        EXPECT_TRUE(a->shortcuts().isEmpty());
        if (!a->isVisible()) continue;
        visible << a->text();
        expectedRows.push_back(int(expectedRows.size()));
        a->trigger();
    }
    QStringList labels;
    for (const SearchEngine& e : searchEngineTable())
        labels << QString::fromUtf8(e.label);
    EXPECT_EQ(visible, labels);
    EXPECT_EQ(ran, expectedRows);

    struct Named {
        const char* name;
        QString caption;
    };
    // Object names are not row indexes. actWebSearch8 does not exist, and actWebSearch41 is the
    // row that the URL tests reach as row 38.
    const std::vector<Named> named = {
        {"actWebSearch1", "Google 日本語"},
        {"actWebSearch7", "フレッシュアイ"},
        {"actWebSearch9", "Excite"},
        {"actWebSearch10", "CEEK.JP"},
        {"actWebSearch16", "IT用語辞典 e-Words"},
        {"actWebSearch18", "Excite テキスト和訳"},
        {"actWebSearch41", "はてなダイアリー"},
    };
    for (const auto& n : named) {
        SCOPED_TRACE(n.name);
        const auto* a = parent.findChild<QAction*>(QString::fromLatin1(n.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), n.caption);
    }
    EXPECT_EQ(parent.findChild<QAction*>(QStringLiteral("actWebSearch8")), nullptr);

    // The hidden action stays in the submenu between its neighbours, but triggering it runs no
    // row.
    auto* hidden = parent.findChild<QAction*>(QStringLiteral("actWebSearch17"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(sub->actions().indexOf(hidden), 15); // between 16 and 18
    ran.clear();
    hidden->trigger();
    EXPECT_TRUE(ran.empty());
}

// ---- WebSearch on an editor ----

class EditorTest : public ::testing::Test
{
protected:
    // Sets the memo and selects all of it, so the selection length in bytes equals the text's
    // size.
    void select(const QByteArray& text)
    {
        editor.setMemoText(text);
        editor.setSelection(0, int(text.size()));
    }
    TSynEdit editor;
};

// Row 0 is a raw row whose search URL keeps the bytes as they are. When the URL is handed to the
// opener, those bytes and the blank arrive percent-encoded as %82%A0%20.
TEST_F(EditorTest, WebSearchHandsTheUrlOverEncoded)
{
    Recorder rec;
    select(kHiraganaA + " a");
    WebSearch(editor, 0, converterFor(0));
    EXPECT_EQ(
        rec.openedUrl(),
        QString::fromLatin1(host(Endpoint::GoogleWeb) +
                            "/search?num=50&lr=lang_ja&ie=Shift_JIS&oe=Shift_JIS&q=%82%A0%20a"));
    EXPECT_TRUE(rec.boxes.empty());
}

// A caret with no selection must produce exactly one warning box with an OK button and no launch.
TEST_F(EditorTest, WebSearchWithoutSelectionWarnsAndOpensNothing)
{
    Recorder rec;
    editor.setMemoText("abc");
    editor.setSelection(1, 0);
    WebSearch(editor, 3, converterFor(0));
    EXPECT_TRUE(rec.launches.empty());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral("文字が選択されていません"));
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(rec.boxes[0].buttons, MsgButtons::Ok);
}

// Rows below zero or past the table's last row do nothing: no launch and no box. The text is
// selected before the Recorder is built, so only the searches themselves are recorded.
TEST_F(EditorTest, WebSearchOutsideTheTableIsSilent)
{
    select("abc");
    Recorder rec;
    for (int row : {-2, -1, 39, 1000})
        WebSearch(editor, row, converterFor(0));
    EXPECT_TRUE(rec.launches.empty());
    EXPECT_TRUE(rec.boxes.empty());
}

// Each open path is run twice. In the first run the launch fails at once (the Recorder returns
// false). In the second run the launch succeeds but carries a noHandler callback, which the test
// calls in place of the opener's later report.
TEST_F(EditorTest, OpensThatFindNoHandlerSaySo)
{
    // Without xdg-open the open fails at once; with it, xdg-open tells later that it found no
    // program. Either way the user sees the code-31 message once, never nothing.
    const QString noHandler =
        QStringLiteral("指定されたファイル拡張子に関連付けられた\nアプリケーションがありません。");
    installNoHandlerReport();
    struct Row {
        const char* name;
        std::function<void()> open;
    };
    const Row rows[] = {
        {"web search", [this] { WebSearch(editor, 37, converterFor(0)); }},
        {"link",
         [this] {
             editor.setMemoText("see https://example.org/x here");
             // Styling the whole text lets the highlighter mark the link, so a click at position
             // 8, inside the URL that starts at 4, counts as a link click.
             editor.SynURISyn1->styleText(0,
                                          int(editor.SendScintilla(QsciScintilla::SCI_GETLENGTH)));
             // The hotspot signal is emitted directly instead of sending a mouse click.
             Q_EMIT editor.SCN_HOTSPOTRELEASECLICK(8, 0);
         }},
        {"selection", [this] { OpenWithShell(QStringLiteral("http://example.org/")); }},
    };
    for (const Row& r : rows) {
        for (const bool atOnce : {true, false}) {
            SCOPED_TRACE(std::string(r.name) + (atOnce ? ", no opener" : ", opener finds none"));
            // Selected again on every pass, because the link row replaces the memo text and the
            // web search needs a selection.
            select("abc");
            Recorder rec(!atOnce);
            r.open();
            ASSERT_EQ(rec.launches.size(), 1u);
            if (!atOnce) {
                EXPECT_TRUE(rec.boxes.empty()) << "nothing is known before the opener ends";
                ASSERT_TRUE(rec.launches[0].noHandler);
                // Running the callback stands in for the opener finishing without finding a
                // program; only then may the box appear.
                rec.launches[0].noHandler();
            }
            ASSERT_EQ(rec.boxes.size(), 1u);
            EXPECT_EQ(rec.boxes[0].text, noHandler);
            EXPECT_EQ(rec.boxes[0].caption, QStringLiteral("エラー"));
        }
    }
    // Clears the report handler so later tests start without it.
    setNoHandlerReport({});
}

// ---- OpenWithShell, actOpenPath, actHelp ----

class ShellCommandTest : public EditorTest
{
protected:
    // The canonical path lets expected paths match the resolved ones even when the temporary
    // directory is reached through a symbolic link. The executable directory points at the
    // temporary directory, so the help file is looked for there.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        dir = QFileInfo(tmp.path()).canonicalFilePath() + QLatin1Char('/');
        ASSERT_TRUE(writeBytes(dir + QString::fromUtf8("メモ.txt"), "x"));
        m_oldExeDir = setExeDirOverride(dir);
        installNoHandlerReport();
    }
    void TearDown() override
    {
        setExeDirOverride(m_oldExeDir);
        setNoHandlerReport({});
    }
    // An absolute path in code page 932, as it would sit in the memo.
    QByteArray cp932Path(const QString& name) const { return cp932::encode(dir + name); }

    QTemporaryDir tmp;
    QString dir;

private:
    QString m_oldExeDir;
};

struct OpenTextCase {
    const char* name;
    QByteArray text;
    bool launchSucceeds;
    QString message; // empty: no box
};

// A file that exists opens with no box. A missing file and a text with a line break both give the
// not-found message. A missing folder gives a message of its own. A failed launch gives the
// no-handler message. Every box has the error caption and an OK button.
TEST_F(ShellCommandTest, OpenWithShellShowsTheMessageOfEachFailure)
{
    const QString notFound =
        QStringLiteral("内部コマンドまたは外部コマンド、\n"
                       "操作可能なプログラムまたはバッチファイルとして認識されていません。");
    const std::vector<OpenTextCase> cases = {
        {"existing file with a Japanese name", cp932Path(QString::fromUtf8("メモ.txt")), true, {}},
        {"missing file", cp932Path("none.txt"), true, notFound},
        {"missing folder", cp932Path("nodir/none.txt"), true,
         QStringLiteral("指定したパスが見つかりませんでした。")},
        {"two lines", cp932Path(QString::fromUtf8("メモ.txt")) + "\r\nx", true, notFound},
        {"no handler", cp932Path(QString::fromUtf8("メモ.txt")), false,
         QStringLiteral(
             "指定されたファイル拡張子に関連付けられた\nアプリケーションがありません。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec(c.launchSucceeds);
        OpenWithShell(c.text);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(rec.boxes.empty());
            // The opener receives the path decoded from code page 932, not the raw bytes.
            EXPECT_EQ(rec.openedUrl(), dir + QString::fromUtf8("メモ.txt"));
            continue;
        }
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, c.message);
        EXPECT_EQ(rec.boxes[0].caption, QStringLiteral("エラー"));
        EXPECT_EQ(rec.boxes[0].buttons, MsgButtons::Ok);
    }
}

// Empty text returns -1 and warns, without trying to launch anything.
TEST_F(ShellCommandTest, OpenWithShellEmptyTextWarns)
{
    Recorder rec;
    EXPECT_EQ(OpenWithShell(QByteArray()), -1);
    EXPECT_TRUE(rec.launches.empty());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral("文字列が選択されていません。"));
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral("警告"));
}

// Only the listed codes between -1 and 40 have a message; every other code in that range gives an
// empty string.
TEST(ShellErrorMessage, OnlyTheTableCodesHaveAMessage)
{
    std::set<int> withMessage;
    for (int code = -1; code <= 40; ++code)
        if (!shellErrorMessage(code).isEmpty()) withMessage.insert(code);
    EXPECT_EQ(withMessage, (std::set<int>{0, 2, 3, 5, 8, 11, 26, 27, 28, 29, 30, 31, 32}));
}

// The selection is used byte for byte, with no trimming. One extra byte that takes in the
// following blank names no file, so there is an error box and no launch.
TEST_F(ShellCommandTest, OpenPathUsesTheSelectionAsIs)
{
    Recorder rec;
    const QByteArray path = cp932Path(QString::fromUtf8("メモ.txt"));
    editor.setMemoText("see " + path + " here");
    editor.setSelection(4, int(path.size()));
    ASSERT_EQ(editor.selectedMemoText(), path);
    actOpenPathExecute(editor);
    EXPECT_EQ(rec.openedUrl(), dir + QString::fromUtf8("メモ.txt"));
    EXPECT_TRUE(rec.boxes.empty());

    // One more byte takes the blank after the path along, and no file has that name.
    rec.launches.clear();
    editor.setSelection(4, int(path.size()) + 1);
    actOpenPathExecute(editor);
    EXPECT_TRUE(rec.launches.empty());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral("エラー"));
}

TEST_F(ShellCommandTest, OpenPathWithoutSelectionWarns)
{
    Recorder rec;
    editor.setMemoText("abc");
    editor.setSelection(2, 0);
    actOpenPathExecute(editor);
    EXPECT_TRUE(rec.launches.empty());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral("文字列が選択されていません。"));
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral("警告"));
}

// The help file is looked for beside the executable, which the fixture sets to the temporary
// directory. A missing file is silently ignored, an existing one is opened, and a failed launch
// shows no box. The first two Recorders end with their blocks, before the failing one is made.
TEST_F(ShellCommandTest, HelpOpensTheChmBesideTheExecutableAndNeverComplains)
{
    {
        Recorder rec;
        actHelpExecute(); // no help file yet
        EXPECT_TRUE(rec.launches.empty());
        EXPECT_TRUE(rec.boxes.empty());
    }
    // The content only makes the file exist; its name is what the help action looks for.
    ASSERT_TRUE(writeBytes(dir + "Quellnote2.chm", "ITSF"));
    {
        Recorder rec;
        actHelpExecute();
        EXPECT_EQ(rec.openedUrl(), dir + "Quellnote2.chm");
        EXPECT_TRUE(rec.boxes.empty());
    }
    Recorder failing(false);
    actHelpExecute();
    ASSERT_EQ(failing.launches.size(), 1u);
    EXPECT_TRUE(failing.boxes.empty());
    EXPECT_FALSE(failing.launches[0].noHandler) << "help never reports a missing handler";
}

// ---- wired into the real window ----

class ProgramTest : public ::testing::Test
{
protected:
    // Pointing XDG_CONFIG_HOME into the temporary directory keeps start-up settings out of the
    // user's configuration. The Recorder is built before the form, so any launch or box at
    // start-up is recorded. Its boxes are then cleared, so each test sees only its own.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        dir = QFileInfo(tmp.path()).canonicalFilePath() + QLatin1Char('/');
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + ".config"));
        m_oldExeDir = setExeDirOverride(dir);
        rec = std::make_unique<Recorder>();
        form = std::make_unique<TMainForm>();
        dm = std::make_unique<TDataModule1>(form.get());
        StartUp(*dm);
        rec->boxes.clear(); // whatever the first start-up had to say
    }
    // Torn down in reverse order of creation: the data module, then the form it was built with,
    // then the Recorder. The executable directory is restored last.
    void TearDown() override
    {
        dm.reset();
        form.reset();
        rec.reset();
        setExeDirOverride(m_oldExeDir);
    }
    void select(const QByteArray& text)
    {
        form->SynEdit1()->setMemoText(text);
        form->SynEdit1()->setSelection(0, int(text.size()));
    }

    QTemporaryDir tmp;
    QString dir;
    std::unique_ptr<Recorder> rec;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TDataModule1> dm;

private:
    QString m_oldExeDir;
};

// F7 searches with the row stored in SelSearch. Row 3 gives the same UTF-8 URL as the searchUrl
// case. A value past the table's end does nothing and shows no box.
TEST_F(ProgramTest, F7UsesTheEngineOfSelSearch)
{
    dm->S.SelSearch = 3;
    select(kHiraganaA + " a");
    QAction* f7 = form->action("actWebSearch");
    ASSERT_NE(f7, nullptr);
    EXPECT_EQ(f7->shortcut(), QKeySequence(Qt::Key_F7));
    f7->trigger();
    EXPECT_EQ(rec->openedUrl(),
              QString::fromLatin1(host(Endpoint::YahooJapanWeb) +
                                  "/bin/search?p=%E3%81%82+a&ei=UTF-8&fr=sfp_as&meta=vc%3D"));

    rec->launches.clear();
    dm->S.SelSearch = 39; // only a hand-edited file gets here
    f7->trigger();
    EXPECT_TRUE(rec->launches.empty());
    EXPECT_TRUE(rec->boxes.empty());
}

// ApplySettings must pass KanaConvType 2 on to the engine actions, so ｶﾞ is sent one kana at a
// time, as in the EUC case. The action is also added to the form itself, and it sits in the
// submenu that is the popup menu's last item.
TEST_F(ProgramTest, EngineActionsFollowKanaConvTypeAndSitInThePopupMenu)
{
    dm->S.KanaConvType = 2;
    ApplySettings(*form, *dm);
    select("\xb6\xde");
    auto* hatena = form->findChild<QAction*>(QStringLiteral("actWebSearch41"));
    ASSERT_NE(hatena, nullptr);
    EXPECT_TRUE(form->actions().contains(hatena));
    hatena->trigger();
    EXPECT_EQ(rec->openedUrl(),
              QString::fromLatin1(host(Endpoint::HatenaDiary) + "/search?word=%A5%AB%A1%AB"));

    QAction* last = form->PopupMenu1()->actions().last();
    ASSERT_NE(last->menu(), nullptr);
    EXPECT_EQ(last->menu()->title(), QStringLiteral("検索エンジンを指定してWeb検索"));
    EXPECT_TRUE(last->menu()->actions().contains(hatena));
}

// Selected text that names no existing path gives an error box through actOpenPath. With the help
// file present, actHelp, bound to F1, opens it.
TEST_F(ProgramTest, OpenPathAndHelpActionsAreConnected)
{
    select("nosuchthing-at-all");
    form->action("actOpenPath")->trigger();
    ASSERT_EQ(rec->boxes.size(), 1u);
    EXPECT_EQ(rec->boxes[0].caption, QStringLiteral("エラー"));

    ASSERT_TRUE(writeBytes(dir + "Quellnote2.chm", "ITSF"));
    QAction* help = form->action("actHelp");
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    help->trigger();
    EXPECT_EQ(rec->openedUrl(), dir + "Quellnote2.chm");
}

} // namespace
