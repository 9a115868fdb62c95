#include "base/stream_copy.h"

#include <vector>

namespace vdh {

namespace {

constexpr size_t kCopyBuffer = 1 << 20;

}  // namespace

CopyResult copyCtx(const CancelPtr& ctx, const Writer& dst, const Reader& src,
                   const std::function<void(int64_t)>& progress) {
  std::vector<char> buf(kCopyBuffer);
  CopyResult out;
  for (;;) {
    if (ctx && ctx->cancelled()) {
      out.error = Error::cancelled();
      return out;
    }
    ReadResult r = src(buf.data(), buf.size());
    if (r.n > 0) {
      if (Error e = dst(buf.data(), r.n); e.failed()) {
        out.error = std::move(e);
        return out;
      }
      if (progress) progress(static_cast<int64_t>(r.n));
      out.copied += static_cast<int64_t>(r.n);
    }
    if (r.end) return out;
    if (r.error.failed()) {
      out.error = std::move(r.error);
      return out;
    }
  }
}

}  // namespace vdh
