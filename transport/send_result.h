// The one result every checked sender tells.
#pragma once

namespace ops {

// What a checked send did: sent, failed (the check passed, or the send stopped before any record
// was read, and the send did not go through), or refused (nothing was written: no drive gave a
// record that passed the check, or there was none).
enum class SendResult { Sent, Failed, Refused };

}  // namespace ops
