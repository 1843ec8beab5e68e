// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What many tests need: code page 932 text written in UTF-8, raw bytes, whole files, a
// recorder for the message boxes, an environment variable for one scope, and glibc's iconv
// as a converter of its own to hold ours against. It depends on nothing above platform/.

#include "platform/seams.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qn::test
{

// Text written in UTF-8 in the test, as code page 932 bytes.
QByteArray sj(const char* utf8);
// Bytes given one by one, as numbers.
QByteArray bytes(std::initializer_list<int> values);
// Bytes as hexadecimal pairs, for failure messages.
std::string show(const QByteArray& b);

// The whole file; empty when it cannot be read.
QByteArray readBytes(const QString& path);
// Replaces the file's content with exactly these bytes.
bool writeBytes(const QString& path, const QByteArray& bytes);

// glibc's converter from one encoding to another; nothing when it refuses the input.
std::optional<QByteArray> iconvConvert(const char* to, const char* from, const QByteArray& in);

// Records every message box shown while it lives and answers it: from `answers` first, then
// Yes to a yes/no box when yesByDefault is set, else OK.
class BoxRecorder
{
public:
    explicit BoxRecorder(bool yesByDefault = false);
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    QStringList texts() const;

    std::vector<MessageBoxRequest> boxes;
    std::deque<MsgResult> answers;

private:
    bool m_yesByDefault;
    MessageBoxHandler m_previous;
};

// Installs a seam handler (setClockHandler, setModalHandler ...) for the length of a scope and
// puts the one before back, also when a failed assertion ends the test early.
template <typename Handler> class SeamGuard
{
public:
    SeamGuard(Handler (*set)(Handler), std::type_identity_t<Handler> handler)
        : m_set(set), m_previous(set(std::move(handler)))
    {
    }
    ~SeamGuard() { m_set(std::move(m_previous)); }
    SeamGuard(const SeamGuard&) = delete;
    SeamGuard& operator=(const SeamGuard&) = delete;

private:
    Handler (*m_set)(Handler);
    Handler m_previous;
};

// Sets an environment variable (or removes it) for the length of a scope.
class EnvGuard
{
public:
    EnvGuard(const char* name, const QByteArray& value, bool unset = false);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace qn::test
