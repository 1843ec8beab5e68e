// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/actiontable.h"

namespace qn
{

// Returns the one command table. It is built on the first call and kept as a function-local
// static, so the reference stays valid for the rest of the program. Each row gives the action's
// object name, the category stored on the action, its caption and up to two shortcuts. An empty
// QKeySequence {} means no key, and the main window sets only non-empty ones. The window finds
// actions by name, so a repeated name would leave only the later action in its lookup.
const std::vector<ActionDef>& actionTable()
{
    // Alt with the keys that carry ";" and ":" on a Japanese keyboard.
    static const QKeySequence altSemicolon(Qt::ALT | Qt::Key_Semicolon);
    // Both are statics so the table entries below can use them by name. They are built once,
    // together with the table.
    static const QKeySequence altColon(Qt::ALT | Qt::Key_Colon);
    // Row order is the order in which the main window creates its actions; menus pick actions by
    // name, never by position. Rows in the categories 印刷, ステータスバー, popup3 and the empty one are
    // not placed in the menus that the main window builds. The caption of actAppStatus becomes the
    // window title, and its enabled state becomes the whole window's. To add a command, append a
    // row here, then connect it and place it in a menu by its name.
    static const std::vector<ActionDef> table = {
        {"actNewMemo", "ファイル(&F)", "新規作成(&N)", QKeySequence(Qt::CTRL | Qt::Key_N), {}},
        {"actRename", "ファイル(&F)", "名前の変更(&R)", QKeySequence(Qt::Key_F2), {}},
        {"actRenameFirstLine",
         "ファイル(&F)",
         "一行目をファイル名にする(&O)",
         QKeySequence(Qt::CTRL | Qt::Key_F2),
         {}},
        {"actChangeUsrDir", "ファイル(&F)", "ユーザディレクトリを変える(&D)", {}, {}},
        {"actDelFile", "ファイル(&F)", "削除(&D)", QKeySequence(Qt::CTRL | Qt::Key_Delete), {}},
        {"actReopenCp932", "ファイル(&F)", "Shift_JIS(&S)", {}, {}},
        {"actReopenUtf8", "ファイル(&F)", "UTF-8(&U)", {}, {}},
        {"actConvertEncoding", "ファイル(&F)", "文字コードを変換(&K)", {}, {}},
        {"actPrint", "ファイル(&F)", "印刷(&P)", QKeySequence(Qt::CTRL | Qt::Key_P), {}},
        {"actPrintPreview",
         "ファイル(&F)",
         "印刷プレビュー(&V)",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
         {}},
        {"actPrintSetting", "ファイル(&F)", "プリンタ設定(&T)", {}, {}},
        {"actClose", "ファイル(&F)", "終了(&X)", {}, {}},
        {"actUndo", "編集(&E)", "元に戻す(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z), {}},
        {"actRedo", "編集(&E)", "やり直す(&R)", QKeySequence(Qt::CTRL | Qt::Key_Y), {}},
        {"actFind", "編集(&E)", "検索(&F)", QKeySequence(Qt::CTRL | Qt::Key_F), {}},
        {"actReplace", "編集(&E)", "置換(&R)", QKeySequence(Qt::CTRL | Qt::Key_R), {}},
        {"actCut", "編集(&E)", "切り取り(&T)", QKeySequence(Qt::CTRL | Qt::Key_X), {}},
        {"actCopy", "編集(&E)", "コピー(&C)", QKeySequence(Qt::CTRL | Qt::Key_C), {}},
        {"actPaste", "編集(&E)", "貼り付け(&P)", QKeySequence(Qt::CTRL | Qt::Key_V), {}},
        {"actSelectAll", "編集(&E)", "全て選択(&A)", QKeySequence(Qt::CTRL | Qt::Key_A), {}},
        {"actDate", "編集(&E)", "日付を挿入(&D)", altSemicolon, {}},
        {"actTime", "編集(&E)", "時刻を挿入(&T)", altColon, {}},
        {"actPrevEdit", "表示(&V)", "前のファイル(&P)", QKeySequence(Qt::Key_F10),
         QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Tab)},
        {"actNextEdit", "表示(&V)", "次のファイル(&N)", QKeySequence(Qt::Key_F11),
         QKeySequence(Qt::CTRL | Qt::Key_Tab)},
        {"actFilterMemos",
         "表示(&V)",
         "メモを絞り込む(&L)",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
         {}},
        {"actNextMatch", "表示(&V)", "次の一致(&X)", QKeySequence(Qt::Key_F3), {}},
        {"actPrevMatch", "表示(&V)", "前の一致(&Y)", QKeySequence(Qt::SHIFT | Qt::Key_F3), {}},
        {"actToKatakana", "変換(&C)", "ひらがな→カタカナ(&K)", {}, {}},
        {"actToHiragana", "変換(&C)", "カタカナ→ひらがな(&H)", {}, {}},
        {"actToZenkaku", "変換(&C)", "半角→全角(&Z)", {}, {}},
        {"actToHankaku", "変換(&C)", "全角→半角(&N)", {}, {}},
        {"actToUpper", "変換(&C)", "小文字→大文字(&U)", {}, {}},
        {"actToLower", "変換(&C)", "大文字→小文字(&L)", {}, {}},
        {"actSendMail", "ツール(&T)", "簡易メール送信(&S)", QKeySequence(Qt::Key_F5), {}},
        {"actAddrList", "ツール(&T)", "アドレス帳(&A)", QKeySequence(Qt::Key_F6), {}},
        {"actWebSearch", "ツール(&T)", "Web検索(&W)", QKeySequence(Qt::Key_F7), {}},
        {"actWebSearchSet",
         "ツール(&T)",
         "Web検索設定(&F)",
         QKeySequence(Qt::CTRL | Qt::Key_F7),
         {}},
        // Ctrl+Space switches the input method on most Japanese desktops (fcitx5, IBus); no
        // common input method takes Alt+/.
        {"actCompPro", "ツール(&T)", "入力補完(&P)", QKeySequence(Qt::CTRL | Qt::Key_Space),
         QKeySequence(Qt::ALT | Qt::Key_Slash)},
        {"actOpenPath", "ツール(&T)", "選択範囲を実行する(&O)", {}, {}},
        {"actWatchClipBrd", "ツール(&T)", "カーソル位置に挿入(&I)", {}, {}},
        {"actWatchAddClipBrd", "ツール(&T)", "文末に追加(&A)", {}, {}},
        {"actTurnBack", "設定(&O)", "現在のウィンドウ幅で折り返す(&W)", {}, {}},
        {"actSetting", "設定(&O)", "設定(&S)", QKeySequence(Qt::Key_F4), {}},
        {"actVersion", "ヘルプ(&H)", "バージョン情報(&A)", {}, {}},
        {"actHelp", "ヘルプ(&H)", "ヘルプ(&H)", QKeySequence(Qt::Key_F1), {}},
        {"actNextPrintPrevPage", "印刷", "次頁(&N)", {}, {}},
        {"actPreviewPrintPrevPage", "印刷", "前頁(&V)", {}, {}},
        {"actZoomIn", "印刷", "拡大(&I)", {}, {}},
        {"actZoomOut", "印刷", "縮小(&O)", {}, {}},
        {"actRange", "印刷", "幅(&R)", {}, {}},
        {"actWhole", "印刷", "全体(&W)", {}, {}},
        {"actPreviewClose", "印刷", "閉じる(&C)", {}, {}},
        {"actPageSetting", "印刷", "ページ設定(&S)", {}, {}},
        {"actPrintPreviewStatus", "印刷", "", {}, {}},
        {"actViewStatusBar", "ステータスバー", "actViewStatusBar", {}, {}},
        {"actPaste2Cursor", "popup3", "カーソル位置に貼り付け", {}, {}},
        {"actPaste2EndLine", "popup3", "文末に結合", {}, {}},
        {"actAddFile", "popup3", "ファイルをユーザディレクトリに追加", {}, {}},
        {"actAppStatus", "", "Quellnote2", {}, {}},
    };
    // This is a reference to the static, never a copy. Callers may keep pointers into the vector,
    // since it is never changed after construction.
    return table;
}

} // namespace qn
