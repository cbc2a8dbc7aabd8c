// The controller module: everything the layers above call.
#pragma once

#include "transport/codec.h"
#include "transport/commands.h"
#include "transport/exchange.h"
#include "transport/krc5x_records.h"
#include "transport/mailbox.h"
#include "transport/module_state.h"
#include "transport/protocol_constants.h"
#include "transport/request.h"
#include "transport/sector_io.h"
