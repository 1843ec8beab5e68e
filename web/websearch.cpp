#include "web/websearch.h"

#include "app/mainform.h"
#include "core/datamodule.h"
#include "edit/synedit.h"
#include "mail/pzconv.h"
#include "platform/seams.h"
#include "platform/shell.h"
#include "web/searchengines.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace qn
{
namespace
{

// The action of number n runs this row of the engine table; -1 for the one without a row.
int rowOfEngineAction(int n)
{
    if (n <= 7) return n - 1;
    if (n <= 16) return n - 2;
    if (n == 17) return -1;
    return n - 3;
}

} // namespace

void WebSearch(TSynEdit& editor, int row, const TPzConv& conv)
{
    if (editor.selLength() < 1) {
        MessageBox(QStringLiteral("文字が選択されていません"), kCaptionWarning);
        return;
    }
    if (row < 0 || row >= kSearchEngineCount) return;
    const QByteArray url =
        searchUrlForText(searchEngineTable()[size_t(row)], editor.selectedText(), conv);
    ShellOpenUrl(url); // only a missing browser is reported, by the opener
}

void WebSearch(TDataModule1& dm, int index)
{
    if (!dm.form() || !dm.form()->SynEdit1) return;
    if (index == -1) index = dm.S.SelSearch;
    WebSearch(*dm.form()->SynEdit1, index, dm.PzConv1);
}

QList<QAction*> createEngineActions(QObject* parent, const std::function<void(int row)>& run)
{
    QList<QAction*> actions;
    const auto& table = searchEngineTable();
    for (int n = 1; n <= 41; ++n) {
        if (n == 8) continue;
        const int row = rowOfEngineAction(n);
        const QString caption = row < 0 ? QStringLiteral("ITmedia IT用語辞典")
                                        : QString::fromUtf8(table[size_t(row)].label);
        auto* a = new QAction(caption, parent);
        a->setObjectName(QStringLiteral("actWebSearch%1").arg(n));
        a->setProperty("category", kEngineActionCategory);
        if (row < 0)
            a->setVisible(false);
        else
            QObject::connect(a, &QAction::triggered, a, [run, row] { run(row); });
        actions << a;
    }
    return actions;
}

QMenu* addEngineSubmenu(QMenu& menu, const QList<QAction*>& engineActions)
{
    QMenu* sub = menu.addMenu(kEngineActionCategory);
    sub->addActions(engineActions);
    return sub;
}

void installWebSearch(TMainForm& form, TDataModule1& dm)
{
    TDataModule1* module = &dm;
    if (QAction* f7 = form.action("actWebSearch"))
        QObject::connect(f7, &QAction::triggered, module, [module] { WebSearch(*module, -1); });
    // The actions belong to the window, which may outlive the data module.
    const QPointer<TDataModule1> guarded(module);
    const QList<QAction*> engines = createEngineActions(&form, [guarded](int row) {
        if (guarded) WebSearch(*guarded, row);
    });
    form.addActions(engines);
    if (form.PopupMenu1) addEngineSubmenu(*form.PopupMenu1, engines);
}

} // namespace qn
