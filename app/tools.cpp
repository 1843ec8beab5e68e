// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tools.h"

#include "app/mainform.h"
#include "edit/convert.h"
#include "edit/findreplace.h"
#include "edit/synedit.h"
#include "mail/addrdialogs.h"
#include "mail/sendmaildlg.h"
#include "print/printing.h"
#include "settings/settingsdlg.h"
#include "store/datamodule.h"
#include "web/shellopen.h"
#include "web/websearch.h"

#include <QAction>

namespace qn
{

namespace
{

// Each table row names an action of the form; a name the form has no action for is skipped.
void installConversions(TMainForm& form, TDataModule1& dm)
{
    static const struct {
        const char* action;
        TextConversion conversion;
    } table[] = {
        {"actToKatakana", TextConversion::ToKatakana},
        {"actToHiragana", TextConversion::ToHiragana},
        {"actToZenkaku", TextConversion::ToZenkaku},
        {"actToHankaku", TextConversion::ToHankaku},
        {"actToUpper", TextConversion::ToUpper},
        {"actToLower", TextConversion::ToLower},
    };
    TSynEdit* edit = form.SynEdit1();
    QList<QAction*> actions;
    for (const auto& row : table) {
        QAction* a = form.action(row.action);
        if (!a) continue;
        // Copied into the lambda so each action converts with its own row's value.
        const TextConversion conversion = row.conversion;
        QObject::connect(a, &QAction::triggered, &dm,
                         [edit, conversion] { ConvertSelection(*edit, conversion); });
        // Nothing is selected before the first idle run.
        a->setEnabled(false);
        actions << a;
    }
    // One idle handler serves every conversion action: it asks ConversionEnabled once per run and
    // calls setEnabled only on actions whose state differs.
    form.addIdleHandler([edit, actions] {
        const bool on = ConversionEnabled(*edit);
        for (QAction* a : actions)
            if (a->isEnabled() != on) a->setEnabled(on);
    });
}

void installFindReplace(TMainForm& form, TDataModule1& dm)
{
    // Created with the form as parent, then moved under the data module, so it is destroyed with
    // the module rather than with the window.
    auto* fr = new TFindReplace(*form.SynEdit1(), form.action("actAppStatus"),
                                form.action("actPaste"), &form);
    // The dialogs go with the data module, whose window they search in.
    fr->setParent(&dm);
    // With fr as the context object, these connections end when fr is destroyed.
    QObject::connect(form.action("actFind"), &QAction::triggered, fr,
                     [fr] { fr->actFindExecute(); });
    QObject::connect(form.action("actReplace"), &QAction::triggered, fr,
                     [fr] { fr->actReplaceExecute(); });
}

void installMail(TMainForm& form, TDataModule1& dm)
{
    TMainForm* f = &form;
    TDataModule1* module = &dm;
    // Each run builds a fresh dialog on the stack, parented to the form, that lives only for this
    // command.
    QObject::connect(form.action("actSendMail"), &QAction::triggered, module, [f, module] {
        TSendMailDlgA dialog(f);
        // Handed to SendMemoByMail; it returns false when maybeSave returns false, and after a
        // save refreshes the form's header.
        const auto saveMemo = [f, module] {
            if (!module->maybeSave(*f->SynEdit1())) return false;
            f->UpdateHeader();
            return true;
        };
        SendMemoByMail(module->S, module->PzConv1, *f->SynEdit1(), dialog, saveMemo);
    });
    QObject::connect(form.action("actAddrList"), &QAction::triggered, module,
                     [f, module] { actAddrListExecute(module->S, f); });
}

} // namespace

// Called once per data module; each step connects its own commands, and the launch and help step
// takes only the editor and two actions.
void installTools(TMainForm& form, TDataModule1& dm)
{
    installConversions(form, dm);
    installFindReplace(form, dm);
    installWebSearch(form, dm);
    installOpenPathAndHelp(*form.SynEdit1(), form.action("actOpenPath"), form.action("actHelp"));
    installMail(form, dm);
    installSettingsDialog(form, dm);
    installPrinting(form, dm);
}

} // namespace qn
