// ConsoleCapture: the test-side console hook that records rows.
#include "console_capture.h"

ConsoleCapture::ConsoleCapture(bool passThrough) : passThrough_(passThrough)
{
    console_gethook(&prevFn_, &prevArg_);
    // Must follow the read above: in the other order prevFn_ would be this hook, which would call
    // itself without end.
    console_sethook(&ConsoleCapture::hook, this);
}

ConsoleCapture::~ConsoleCapture()
{
    // Nested captures must end innermost first, or this puts back a hook whose capture is gone.
    console_sethook(prevFn_, prevArg_);
}

long ConsoleCapture::hook(void *arg, const console_row *row)
{
    auto *self = static_cast<ConsoleCapture *>(arg);
    {
        // Released before the outer hook runs, so that hook may call back into this capture
        // without a deadlock.
        std::lock_guard lock(self->mutex_);
        self->rows_.push_back(
            {row->kind, row->flags, row->obj, row->source ? row->source : "", row->text ? row->text : ""});
    }
    // An enclosing capture still sees the row.
    long consumedOuter = self->prevFn_ ? self->prevFn_(self->prevArg_, row) : 0;
    // With passThrough_, an enclosing capture that returns 1 still keeps the row from the queue.
    return self->passThrough_ ? consumedOuter : 1;
}

std::vector<CapturedRow> ConsoleCapture::rows() const
{
    std::lock_guard lock(mutex_);
    return rows_;
}

std::vector<std::string> ConsoleCapture::texts() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto &r : rows_) out.push_back(r.text);
    return out;
}

std::vector<std::string> ConsoleCapture::texts(long kind) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto &r : rows_)
        if (r.kind == kind) out.push_back(r.text);
    return out;
}

void ConsoleCapture::clear()
{
    std::lock_guard lock(mutex_);
    // Enclosing captures keep their own copies of these rows.
    rows_.clear();
}
