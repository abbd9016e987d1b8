/*
 * A repeated cancel() returns early, so cancelled() is emitted at most once.
 */
#include "platform/CancelToken.h"

void CancelToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}
