// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport.h"

#include "platform/cp932.h"

#include <QFile>
#include <QtGlobal>

#include <iconv.h>

namespace qn::test
{

// Expected bytes are written as readable UTF-8 text in the test and converted through
// cp932::fromUtf8, so a test never has to spell out code page 932 bytes by hand.
QByteArray sj(const char* utf8)
{
    return cp932::fromUtf8(QByteArrayView(utf8));
}

// Each value is cast to char, so values from 128 to 255 become the high bytes that multibyte tests
// need; for example {0x82, 0xA0} gives a two-byte array.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

std::string show(const QByteArray& b)
{
    return b.toHex(' ').toStdString();
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened and an empty file both give an empty array, so this result
    // cannot tell the two apart.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Succeeds only when the open works and the write count equals the size; a short write counts
    // as failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

std::optional<QByteArray> iconvConvert(const char* to, const char* from, const QByteArray& in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return std::nullopt;
    // The buffer holds six output bytes per input byte plus 16; for example, 10 input bytes get a
    // 76-byte buffer.
    QByteArray out(in.size() * 6 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != size_t(-1))
        r = iconv(cd, nullptr, nullptr, &dst, &dstLeft); // back to the initial shift state
    iconv_close(cd);
    // Any iconv error, or input left unconsumed such as a cut-off multibyte sequence, gives
    // nothing rather than a partial result.
    if (r == size_t(-1) || srcLeft != 0) return std::nullopt;
    // dstLeft is the unused tail of the buffer, so cutting it off leaves exactly the converted
    // bytes.
    out.resize(out.size() - qsizetype(dstLeft));
    return out;
}

BoxRecorder::BoxRecorder(bool yesByDefault) : m_yesByDefault(yesByDefault)
{
    // The handler it replaces is kept for the destructor to put back, so recorders nest only in
    // stack order.
    m_previous = setMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes.push_back(r);
        if (!answers.empty()) {
            const MsgResult a = answers.front();
            answers.pop_front();
            return a;
        }
        // Yes goes only to yes/no boxes; every other box gets Ok, even when yesByDefault is set.
        return m_yesByDefault && r.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    });
}

BoxRecorder::~BoxRecorder()
{
    setMessageBoxHandler(m_previous);
}

QStringList BoxRecorder::texts() const
{
    QStringList out;
    for (const auto& b : boxes)
        out << b.text;
    return out;
}

// Whether the variable existed and its old value are read before anything changes, so the
// destructor can tell "was unset" apart from "was set to empty".
EnvGuard::EnvGuard(const char* name, const QByteArray& value, bool unset)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    if (unset)
        qunsetenv(name);
    else
        qputenv(name, value);
}

EnvGuard::~EnvGuard()
{
    // Restoring by m_had rather than by m_old being empty keeps a variable that was set to an
    // empty value set.
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace qn::test
