/*
 * Moves bytes block by block through one reused buffer until the source ends, either side fails or
 * the context is cancelled; the count of bytes already written is returned in each case.
 */
#include "base/stream_copy.h"

#include "base/io_block.h"

namespace vdh {

namespace {

constexpr size_t kCopyBuffer = 1 << 20;

}  // namespace

CopyResult copyCtx(const CancelPtr& ctx, const Writer& dst, const Reader& src,
                   const std::function<void(int64_t)>& progress) {
  const IoBlock buf = newIoBlock(kCopyBuffer);
  CopyResult out;
  for (;;) {
    if (ctx && ctx->cancelled()) {
      out.error = Error::cancelled();
      return out;
    }
    ReadResult r = src(buf.get(), kCopyBuffer);
    // Data is written before the end or an error is looked at, since one read may bring both.
    if (r.n > 0) {
      if (Error e = dst(buf.get(), r.n); e.failed()) {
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
