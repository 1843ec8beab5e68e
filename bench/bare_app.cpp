// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for start-up: a bare Qt program that does what a user sees ours do when it
// starts, written the plain way. It lists the memo folder given as its argument (readdir and
// stat), sorts the rows by name, shows them in a table above a QScintilla editor (same font)
// holding the first memo, and with QN_EXIT_WHEN_IDLE set it reads the text of every memo, as
// the program's filter does, at the first idle moment of its event loop and ends.

#include "platform/cp932.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace
{

struct Row {
    QString name, time, size;
};

class Model : public QAbstractTableModel
{
public:
    explicit Model(std::vector<Row> rows) : m_rows(std::move(rows)) {}
    int rowCount(const QModelIndex& = {}) const override { return int(m_rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 3; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        const Row& r = m_rows[size_t(i.row())];
        return i.column() == 0 ? r.name : i.column() == 1 ? r.time : r.size;
    }
    const QString& name(int row) const { return m_rows[size_t(row)].name; }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return QStringList{"Name", "Time", "Size"}.value(s);
    }

private:
    std::vector<Row> m_rows;
};

std::vector<Row> listFolder(const QByteArray& folder)
{
    std::vector<Row> rows;
    DIR* dir = opendir(folder.constData());
    if (!dir) return rows;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st;
        if (stat((folder + '/' + e->d_name).constData(), &st) != 0) continue;
        struct tm t;
        localtime_r(&st.st_mtime, &t);
        char time[40];
        std::snprintf(time, sizeof time, "%04d/%02d/%02d %02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                      t.tm_mday, t.tm_hour, t.tm_min);
        rows.push_back({QString::fromUtf8(e->d_name), QString::fromLatin1(time),
                        QString::number((st.st_size + 1023) / 1024) + QLatin1String("KB")});
    }
    closedir(dir);
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray folder = argc > 1 ? QByteArray(argv[1]) : QByteArray(".");
    std::vector<Row> rows = listFolder(folder);
    QByteArray text;
    if (!rows.empty()) {
        QFile f(QString::fromUtf8(folder) + QLatin1Char('/') + rows.front().name);
        if (f.open(QIODevice::ReadOnly)) text = f.readAll();
    }

    QMainWindow window;
    auto* splitter = new QSplitter(Qt::Vertical, &window);
    auto* table = new QTableView(splitter);
    auto* model = new Model(std::move(rows));
    model->setParent(table);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->selectRow(0);
    auto* editor = new QsciScintilla(splitter);
    editor->setUtf8(true);
    editor->setFont(QFont(QStringLiteral("IPAGothic"), 11));
    editor->setWrapMode(QsciScintilla::WrapCharacter);
    editor->setMarginLineNumbers(0, true);
    editor->setText(QString::fromUtf8(qn::cp932::toUtf8(text)));
    window.setCentralWidget(splitter);
    window.statusBar()->showMessage(QStringLiteral("ready"));
    window.resize(671, 562);
    window.show();
    editor->setFocus();

    if (qEnvironmentVariableIsSet("QN_EXIT_WHEN_IDLE")) {
        // What the program's filter does soon after start-up: every memo's text read into
        // memory (here plainly, each file whole).
        QObject::connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &app,
            [&folder, model] {
                std::vector<QByteArray> texts;
                texts.reserve(size_t(model->rowCount()));
                for (int r = 0; r < model->rowCount(); ++r) {
                    QFile f(QString::fromUtf8(folder) + QLatin1Char('/') + model->name(r));
                    if (f.open(QIODevice::ReadOnly)) texts.push_back(f.readAll());
                }
                QCoreApplication::exit(texts.size() == size_t(model->rowCount()) ? 0 : 3);
            });
    }
    return app.exec();
}
