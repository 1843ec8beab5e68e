#pragma once
// Pieces the conversion benchmarks share: building code page 932 text, CPU time of this thread,
// medians, and glibc iconv as the baseline.

#include <QByteArray>

#include <iconv.h>
#include <time.h>

#include <algorithm>
#include <vector>

namespace qn::bench
{

inline void appendCode(QByteArray& out, unsigned code)
{
    if (code > 0xFF) out.append(static_cast<char>(code >> 8));
    out.append(static_cast<char>(code & 0xFF));
}

// CPU time of this thread: other processes building on the same machine do not count.
inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One whole-buffer conversion with glibc iconv into a buffer made ready beforehand.
class Iconv
{
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != iconv_t(-1); }

    // Converts in into out (sized by the caller), shift state closed; returns the bytes
    // written, -1 on failure.
    qsizetype convert(const QByteArray& in, QByteArray& out)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = size_t(in.size());
        char* dst = out.data();
        size_t dstLeft = size_t(out.size());
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || srcLeft) return -1;
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == size_t(-1)) return -1;
        return out.size() - qsizetype(dstLeft);
    }

private:
    iconv_t cd_;
};

} // namespace qn::bench
