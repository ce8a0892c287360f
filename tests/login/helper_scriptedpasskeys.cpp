#include "loginfixture.h"

#include <qcoro/qcorosignal.h>

namespace testing {

QCoro::Task<platform::Passkeys::Result> ScriptedPasskeys::answer() {
    if (hold) co_await qCoro(this, &ScriptedPasskeys::released);
    // A copy: returning the member itself would move it away.
    Result answer = next;
    co_return answer;
}

} // namespace testing
