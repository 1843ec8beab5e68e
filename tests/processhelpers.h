// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for tests that need another process or must see permission checks as a normal user
// would: a started program holding what it inherited, and root's overrides dropped.

#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qn::test
{

// `cat` started and answering: once it echoes a byte back it has surely finished starting, so
// every descriptor it was going to inherit it holds, and the close-on-exec ones are gone.
// Dropping the object ends its input, and it exits.
class RunningProgram
{
public:
    RunningProgram()
    {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char prog[] = "cat";
        char* argv[] = {prog, nullptr};
        const int rc = ::posix_spawnp(&m_pid, prog, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_input = in[1];
        if (rc != 0) {
            m_pid = -1;
        } else {
            char c = 'x';
            m_started = ::write(m_input, &c, 1) == 1 && ::read(out[0], &c, 1) == 1 && c == 'x';
        }
        ::close(out[0]);
    }
    ~RunningProgram()
    {
        if (m_input >= 0) ::close(m_input);
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    }
    bool started() const { return m_started; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    bool m_started = false;
};

// Root passes every permission check. Tests of refused writes drop the capabilities that
// override file permissions from this thread's effective set while the scope lasts.
class WithoutPermissionOverride
{
public:
    WithoutPermissionOverride()
    {
        if (::geteuid() != 0) {
            m_ok = true;
            return;
        }
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, m_saved, sizeof reduced);
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
        m_ok = m_dropped;
    }
    ~WithoutPermissionOverride()
    {
        if (m_dropped) ::syscall(SYS_capset, &m_header, m_saved);
    }
    bool ok() const { return m_ok; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
    bool m_dropped = false;
};

} // namespace qn::test
